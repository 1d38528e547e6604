#include "engine/settings_file.h"

#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/definitions.h"
#include "engine/definitions_file.h"
#include "engine/profile.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/failure.h"
#include "evaluate/limits.h"
#include "evaluate/number.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

const char* const kFontKeys[3] = {"Results", "Script", "Output"};

// The profile's sections and keys, as they are named in the file.
const Text kLocation = u"location";
const Text kFlags = u"Flags";
const Text kFonts = u"Fonts";
const Text kSplitter = u"splitter";
const Text kSettingsSection = u"Settings";

const char* const kDefinitionsHeader[2] = {
    "; This file contains the Die Definitions and Always Add items",
    "; that you have defined for Zorvane, so don't delete it!",
};


FilesAsRead& AsRead() { return CurrentEngineState().filesAsRead; }

bool IsInt16(long long value) { return value >= kInt16Min && value <= kInt16Max; }

// A flag kept when the file holds no usable value; any other non-zero value reads as on.
void ReadFlag(const char* key, int& flag) {
  const int value = IniReadInt(T(key), flag);
  if (IsInt16(value)) flag = value != 0 ? -1 : 0;
}

// A count that must be a 16-bit value of at least `least`.
void ReadCount(const char* key, int& count, int least) {
  const int value = IniReadInt(T(key), count);
  if (IsInt16(value) && value >= least) count = value;
}

// A single-precision value as the platform's conversion writes it: up to seven significant
// digits, exponent form (1.234568E+07) from seven integer digits on.
Text SingleText(float value) { return GeneralNumberText(static_cast<double>(value), 7); }

// A number text as the profile's font sizes hold it: one blank before a value that is not
// negative, and no 0 before the point of magnitudes below 1 (" 8.25", " .5", "-2").
Text SingleWithBlank(float value) {
  Text text = SingleText(value);
  if (StartsWith(text, u"0.")) text.erase(0, 1);
  if (StartsWith(text, u"-0.")) text.erase(1, 1);
  if (!text.starts_with(u'-')) text.insert(text.begin(), u' ');
  return text;
}

// The number reading of the core; a text beyond a double's range reads as nothing.
bool ReadValue(const Text& text, double& value) {
  try {
    value = ReadNumber(text);
  } catch (const RunTimeError&) {
    return false;
  }
  return std::isfinite(value);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Whether a definitions or legacy data file is passed over without a word: FileMissing (which
// deletes an empty file), or without `mayDelete` a file that is absent, empty or not a regular
// file, nothing deleted. A directory is never passed over, so that reading it reports it.
bool Skipped(const std::string& path, bool mayDelete) {
  if (IsDirectory(path)) return false;
  if (mayDelete) return FileMissing(path);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return true;
  const auto size = fs::file_size(path, ec);
  return ec || size == 0;
}

// The file that `fileName` is read from: the one in the settings directory, or while that
// directory holds none, the fallback's.
std::string ReadPath(const SettingsFolder& folder, const char* fileName) {
  const std::string own = SettingsFilePath(folder.directory, fileName);
  if (folder.fallback.empty()) return own;
  std::error_code ec;
  if (fs::status(own, ec).type() != fs::file_type::not_found) return own;
  return SettingsFilePath(folder.fallback, fileName);
}

std::string ReadDataFileFrom(const SettingsFolder& folder, bool mayDelete) {
  const std::string path = ReadPath(folder, kDataFileName);
  if (Skipped(path, mayDelete)) return {};
  SettingsText text;
  std::string error;
  if (ReadSettingsText(path, text, error) == ReadStatus::Failed) return error;
  Settings& settings = CurrentSettings();
  for (Text& line : text.lines) {
    const std::size_t semicolon = Find(line, u';');
    if (semicolon != kNoPos) {
      line.resize(semicolon);
      line.push_back(u' ');
    }
    line = Trim(Lower(line));
    if (StartsWith(line, u"die=")) {
      settings.DieType = line.substr(4);
    } else if (StartsWith(line, u"define")) {
      try {
        ParseDefineLine(line);
      } catch (const RunTimeError&) {
        // A limit beyond 32 bits: nothing was defined; the next line still counts.
      }
    } else if (!line.empty()) {
      settings.AlwaysAddItems.push_back(line);
    }
  }
  return {};
}

// The profile part of loading: steps after the definitions file.
void ReadProfile(const std::string& iniPath, bool windowMinimised, LoadResult& result) {
  Settings& s = CurrentSettings();

  IniRegister(kLocation, iniPath);
  if (!windowMinimised) {
    int* const fields[4] = {&s.Placement.left, &s.Placement.top, &s.Placement.width,
                            &s.Placement.height};
    const char* const keys[4] = {"left", "top", "width", "height"};
    // Absent keys read as the current values; a placement counts as read only when the file
    // holds one, so that a first start leaves the window where the toolkit puts it.
    const Text absent = u"\x1F";
    for (int i = 0; i < 4; ++i) {
      const Text text = IniReadString(T(keys[i]), absent);
      if (text == absent) continue;
      result.placementRead = true;
      double value = 0;
      if (!ReadValue(text, value)) continue;
      const double rounded = std::nearbyint(value);  // halves to the even neighbour
      if (rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())
        *fields[i] = static_cast<int>(rounded);
    }
  }

  IniRegister(kSplitter, iniPath);
  s.Splitter = 2750;
  ReadCount("value", s.Splitter, kInt16Min);

  IniRegister(kFlags, iniPath);
  ReadFlag("OnTop", s.OnTop);
  ReadFlag("SeeAll", s.SeeAll);

  IniRegister(kFonts, iniPath);
  for (int i = 0; i < 3; ++i) {
    FontRecord& font = s.Fonts[static_cast<std::size_t>(i)];
    const std::string prefix = kFontKeys[i];
    font.name = IniReadString(T(prefix + "Name"), font.name);
    const Text size = IniReadString(T(prefix + "Size"), SingleText(font.size));
    double value = 0;
    if (ReadValue(size, value) && std::fabs(value) <= std::numeric_limits<float>::max())
      font.size = static_cast<float>(value);
    ReadFlag((prefix + "Bold").c_str(), font.bold);
    ReadFlag((prefix + "Italic").c_str(), font.italic);
  }

  IniRegister(kSettingsSection, iniPath);
  s.DieType = IniReadString(u"DieType", s.DieType);
  ReadFlag("AddDice", s.AddDice);
  ReadFlag("NewFirst", s.NewFirst);
  ReadCount("KeepNum", s.KeepNum, 0);
  ReadFlag("KeepAlways", s.KeepAlways);
  ReadFlag("LongResults", s.LongResults);
  ReadCount("MarginIncrement", s.MarginIncrement, 0);

  IniRegister(kFlags, iniPath);
  const int state = IniReadInt(u"State", 0);
  s.WindowState = state >= 0 && state <= 2 ? state : 0;
}

// Two failure descriptions, one per line.
std::string Joined(const std::string& first, const std::string& second) {
  if (first.empty() || second.empty()) return first + second;
  return first + "\n" + second;
}

LoadResult Load(const SettingsFolder& folder, bool windowMinimised, bool mayDelete) {
  LoadResult result;
  FilesAsRead& asRead = AsRead();
  const std::string defPath = ReadPath(folder, kDefinitionsFileName);
  std::string definitionsError;
  if (!Skipped(defPath, mayDelete))
    asRead.definitionsFailed =
        !ReadDefinitionsFile(defPath, definitionsError, &asRead.definitionsEncoding);

  // One read of the profile for all its keys; the update ends without a write.
  const std::string iniPath = ReadPath(folder, kProfileFileName);
  IniBeginUpdate(iniPath);
  ReadProfile(iniPath, windowMinimised, result);
  std::string profileError;
  asRead.profileFailed = !IniEndUpdate(profileError);

  result.error = Joined(definitionsError, profileError);
  return result;
}

void WriteProfile(const std::string& iniPath, bool windowMinimised) {
  const Settings& s = CurrentSettings();
  if (!windowMinimised) {
    IniRegister(kLocation, iniPath);
    IniWriteString(u"left", SingleText(static_cast<float>(s.Placement.left)));
    IniWriteString(u"top", SingleText(static_cast<float>(s.Placement.top)));
    IniWriteString(u"width", SingleText(static_cast<float>(s.Placement.width)));
    IniWriteString(u"height", SingleText(static_cast<float>(s.Placement.height)));
  }

  IniRegister(kFlags, iniPath);
  IniWriteInt(u"State", s.WindowState);
  IniWriteInt(u"OnTop", s.OnTop);
  IniWriteInt(u"SeeAll", s.SeeAll);

  IniRegister(kFonts, iniPath);
  for (int i = 0; i < 3; ++i) {
    const FontRecord& font = s.Fonts[static_cast<std::size_t>(i)];
    const std::string prefix = kFontKeys[i];
    IniWriteString(T(prefix + "Name"), font.name);
    IniWriteString(T(prefix + "Size"), SingleWithBlank(font.size));
    IniWriteInt(T(prefix + "Bold"), font.bold);
    IniWriteInt(T(prefix + "Italic"), font.italic);
  }

  IniRegister(kSplitter, iniPath);
  IniWriteInt(u"value", s.Splitter);

  IniRegister(kSettingsSection, iniPath);
  IniWriteString(u"DieType", s.DieType);
  IniWriteInt(u"AddDice", s.AddDice);
  IniWriteInt(u"NewFirst", s.NewFirst);
  IniWriteInt(u"KeepNum", s.KeepNum);
  IniWriteInt(u"KeepAlways", s.KeepAlways);
  IniWriteInt(u"LongResults", s.LongResults);
  IniWriteInt(u"MarginIncrement", s.MarginIncrement);
}

std::string DefinitionsFileBytes(TextEncoding encoding) {
  SettingsText text;
  text.encoding = encoding;
  for (const char* line : kDefinitionsHeader) text.lines.push_back(T(line));
  const DieTables& tables = CurrentDieTables();
  for (const Define& define : tables.ranges)
    text.lines.push_back(u"define " + DefinitionText(define));
  for (const DefSeq& defseq : tables.lists)
    text.lines.push_back(u"define " + DefinitionText(defseq));
  for (const Text& item : CurrentSettings().AlwaysAddItems) text.lines.push_back(item);
  return EncodeSettingsText(text);
}

}  // namespace

std::string ProgramDirectory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

namespace {

// $`variable`/zorvane when the variable holds an absolute path, else $HOME/`underHome`/zorvane
// (the password entry's home when HOME is unset or empty).
std::string UserDirectory(const char* variable, const char* underHome) {
  const char* xdg = std::getenv(variable);
  if (xdg != nullptr && xdg[0] == '/') return (fs::path(xdg) / "zorvane").string();
  const char* home = std::getenv("HOME");
  std::string base = home != nullptr && home[0] != '\0' ? home : "";
  if (base.empty()) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
      base = entry->pw_dir;
  }
  return (fs::path(base) / underHome / "zorvane").string();
}

}  // namespace

std::string UserConfigDirectory() { return UserDirectory("XDG_CONFIG_HOME", ".config"); }

std::string UserStateDirectory() { return UserDirectory("XDG_STATE_HOME", ".local/state"); }

SettingsFolder SettingsDirectory(const std::string& programDirectory) {
  // Anything under either name counts, a folder included: the user put it there, and reading
  // it reports the fault rather than passing it over.
  auto holds = [&](const char* fileName) {
    std::error_code ec;
    return fs::symlink_status(fs::path(programDirectory) / fileName, ec).type() !=
           fs::file_type::not_found;
  };
  if (!programDirectory.empty() && IsDirectory(programDirectory) &&
      (holds(kProfileFileName) || holds(kDefinitionsFileName))) {
    if (::access(programDirectory.c_str(), W_OK | X_OK) == 0) return {programDirectory};
    return {UserConfigDirectory(), programDirectory};
  }
  return {UserConfigDirectory()};
}

SettingsFolder SettingsDirectory() { return SettingsDirectory(ProgramDirectory()); }

std::string SettingsFilePath(const std::string& directory, const char* fileName) {
  std::error_code ec;
  fs::path dir = fs::absolute(directory.empty() ? fs::path(".") : fs::path(directory), ec);
  if (ec) dir = directory;
  return (dir.lexically_normal() / fileName).string();
}

std::string ReadDataFile(const SettingsFolder& folder) { return ReadDataFileFrom(folder, true); }

LoadResult LoadSettings(const SettingsFolder& folder, bool windowMinimised) {
  return Load(folder, windowMinimised, true);
}

LoadResult LoadSettingsReadOnly(const SettingsFolder& folder) {
  const std::string dataError = ReadDataFileFrom(folder, false);
  LoadResult result = Load(folder, false, false);
  result.error = Joined(dataError, result.error);
  return result;
}

std::string SaveSettings(const SettingsFolder& folder, bool windowMinimised) {
  const FilesAsRead& asRead = AsRead();
  const std::string iniPath = SettingsFilePath(folder.directory, kProfileFileName);
  const std::string defPath = SettingsFilePath(folder.directory, kDefinitionsFileName);

  std::error_code ec;
  fs::create_directories(fs::path(iniPath).parent_path(), ec);
  if (ec) return fs::path(iniPath).parent_path().string() + ": " + ec.message();

  // A file the start could not read is left alone; the start has said so.
  std::string profileError;
  if (!asRead.profileFailed) {
    // A first profile of its own starts from the fallback's, so that none of its lines is lost.
    IniBeginUpdate(iniPath, folder.fallback.empty()
                                ? std::string()
                                : SettingsFilePath(folder.fallback, kProfileFileName));
    WriteProfile(iniPath, windowMinimised);
    IniEndUpdate(profileError);
  }

  std::string definitionsError;
  if (!asRead.definitionsFailed)
    WriteFileAtomically(defPath, DefinitionsFileBytes(asRead.definitionsEncoding),
                        definitionsError);
  return profileError.empty() ? definitionsError : profileError;
}

void ResetSettings() {
  CurrentSettings() = Settings{};
  CurrentDieTables() = DieTables{};
  AsRead() = FilesAsRead{};
}

}  // namespace zorvane
