// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "settings/settings_file.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "engine/definitions.h"
#include "engine/settings.h"
#include "evaluate/failure.h"
#include "evaluate/limits.h"
#include "evaluate/number.h"
#include "settings/definitions_file.h"
#include "settings/profile.h"
#include "settings/state.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

const char* const kDefinitionsHeader[2] = {
    "; This file contains the Die Definitions and Always Add items",
    "; that you have defined for Zorvane, so don't delete it!",
};

FilesAsRead& AsRead() { return CurrentSettingsState().filesAsRead; }

bool IsInt16(long long value) { return value >= kInt16Min && value <= kInt16Max; }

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
      // Trimmed, as the profile file reads it back: a die type written " 8" comes back "8".
      settings.DieType = Trim(line.substr(4));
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

// The profile's sections, as they are named in the file.
constexpr TextView kLocation = u"location";
constexpr TextView kFlags = u"Flags";
constexpr TextView kFonts = u"Fonts";
constexpr TextView kSplitter = u"splitter";
constexpr TextView kSettingsSection = u"Settings";
// The script items of the Always Add items as the program last saved them (Count=N, then the
// keys 1 to N): an item found at start that is not listed here was put in from outside.
constexpr TextView kStartScripts = u"StartScripts";

// How a profile key is read and written.
enum class KeyKind {
  Placement,  // twips, read as any number and rounded; written as a single-precision value;
              // left alone while the window is minimised
  Flag,       // a 16-bit value, any non-zero one read as on (-1); written as -1 or 0
  Number,     // a 16-bit integer in [least, most]
  Text,       // as written
  FontSize,   // points, a single-precision value; written with a blank before it (" 8.25")
};

using Field = std::variant<int*, float*, Text*>;

// Where a key's value lives in the settings.
using FieldOf = Field (*)(Settings& settings);

// A Number that the profile lacks, or holds outside its range, reads as `fallback`; without one
// it keeps its current value.
constexpr int kKeepCurrent = std::numeric_limits<int>::min();

struct ProfileKey {
  TextView section;
  TextView key;
  KeyKind kind;
  FieldOf field;
  int least = kInt16Min;  // Number only
  int most = kInt16Max;   // Number only
  int fallback = kKeepCurrent;
};

template <auto Member>
constexpr FieldOf kField = [](Settings& s) -> Field { return &(s.*Member); };
template <auto Member>
constexpr FieldOf kPlacement = [](Settings& s) -> Field { return &(s.Placement.*Member); };
template <std::size_t Font, auto Member>
constexpr FieldOf kFont = [](Settings& s) -> Field { return &(s.Fonts[Font].*Member); };

// Every key of the profile, in the order a new profile is written. The same rows are read at
// the start and written at exit. The fonts are 1 "Results", 2 "Script" and 3 "Output".
const ProfileKey kProfileKeys[] = {
    {kLocation, u"left", KeyKind::Placement, kPlacement<&WindowPlacement::left>},
    {kLocation, u"top", KeyKind::Placement, kPlacement<&WindowPlacement::top>},
    {kLocation, u"width", KeyKind::Placement, kPlacement<&WindowPlacement::width>},
    {kLocation, u"height", KeyKind::Placement, kPlacement<&WindowPlacement::height>},
    {kFlags, u"State", KeyKind::Number, kField<&Settings::WindowState>, 0, 2, 0},
    {kFlags, u"OnTop", KeyKind::Flag, kField<&Settings::OnTop>},
    {kFlags, u"SeeAll", KeyKind::Flag, kField<&Settings::SeeAll>},
    {kFonts, u"ResultsName", KeyKind::Text, kFont<0, &FontRecord::name>},
    {kFonts, u"ResultsSize", KeyKind::FontSize, kFont<0, &FontRecord::size>},
    {kFonts, u"ResultsBold", KeyKind::Flag, kFont<0, &FontRecord::bold>},
    {kFonts, u"ResultsItalic", KeyKind::Flag, kFont<0, &FontRecord::italic>},
    {kFonts, u"ScriptName", KeyKind::Text, kFont<1, &FontRecord::name>},
    {kFonts, u"ScriptSize", KeyKind::FontSize, kFont<1, &FontRecord::size>},
    {kFonts, u"ScriptBold", KeyKind::Flag, kFont<1, &FontRecord::bold>},
    {kFonts, u"ScriptItalic", KeyKind::Flag, kFont<1, &FontRecord::italic>},
    {kFonts, u"OutputName", KeyKind::Text, kFont<2, &FontRecord::name>},
    {kFonts, u"OutputSize", KeyKind::FontSize, kFont<2, &FontRecord::size>},
    {kFonts, u"OutputBold", KeyKind::Flag, kFont<2, &FontRecord::bold>},
    {kFonts, u"OutputItalic", KeyKind::Flag, kFont<2, &FontRecord::italic>},
    {kSplitter, u"value", KeyKind::Number, kField<&Settings::Splitter>, kInt16Min, kInt16Max, 2750},
    {kSettingsSection, u"DieType", KeyKind::Text, kField<&Settings::DieType>},
    {kSettingsSection, u"AddDice", KeyKind::Flag, kField<&Settings::AddDice>},
    {kSettingsSection, u"NewFirst", KeyKind::Flag, kField<&Settings::NewFirst>},
    {kSettingsSection, u"KeepNum", KeyKind::Number, kField<&Settings::KeepNum>, 0},
    {kSettingsSection, u"KeepAlways", KeyKind::Flag, kField<&Settings::KeepAlways>},
    {kSettingsSection, u"LongResults", KeyKind::Flag, kField<&Settings::LongResults>},
    {kSettingsSection, u"MarginIncrement", KeyKind::Number, kField<&Settings::MarginIncrement>, 0},
    {kSettingsSection, u"RollLog", KeyKind::Flag, kField<&Settings::RollLog>},
};

// Reads one key into the settings. Returns whether the profile holds the key (Placement only;
// the others answer false).
bool ReadKey(const ProfileKey& row, Settings& s) {
  const Text key(row.key);
  const Field field = row.field(s);
  switch (row.kind) {
    case KeyKind::Placement: {
      const Text absent = u"\x1F";
      const Text text = IniReadString(key, absent);
      if (text == absent) return false;
      double value = 0;
      if (!ReadValue(text, value)) return true;
      const double rounded = std::nearbyint(value);  // halves to the even neighbour
      if (rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())
        *std::get<int*>(field) = static_cast<int>(rounded);
      return true;
    }
    case KeyKind::Flag: {
      int& flag = *std::get<int*>(field);
      const int value = IniReadInt(key, flag);
      if (IsInt16(value)) flag = value != 0 ? -1 : 0;
      return false;
    }
    case KeyKind::Number: {
      int& number = *std::get<int*>(field);
      const int start = row.fallback == kKeepCurrent ? number : row.fallback;
      const int value = IniReadInt(key, start);
      number = value >= row.least && value <= row.most ? value : start;
      return false;
    }
    case KeyKind::Text: {
      Text& text = *std::get<Text*>(field);
      text = IniReadString(key, text);
      return false;
    }
    case KeyKind::FontSize: {
      float& size = *std::get<float*>(field);
      double value = 0;
      if (ReadValue(IniReadString(key, SingleText(size)), value) &&
          std::fabs(value) <= std::numeric_limits<float>::max())
        size = static_cast<float>(value);
      return false;
    }
  }
  return false;
}

// The text a save writes for the key: what IniWriteInt and IniWriteString would store.
Text KeyText(const ProfileKey& row, Settings& s) {
  const Field field = row.field(s);
  switch (row.kind) {
    case KeyKind::Placement: return SingleText(static_cast<float>(*std::get<int*>(field)));
    case KeyKind::Flag:
    case KeyKind::Number: return FromUtf8(std::to_string(*std::get<int*>(field)));
    case KeyKind::Text: return *std::get<Text*>(field);
    case KeyKind::FontSize: return SingleWithBlank(*std::get<float*>(field));
  }
  return Text();
}

std::vector<Text> ProfileTexts() {
  Settings& s = CurrentSettings();
  std::vector<Text> texts;
  for (const ProfileKey& row : kProfileKeys) texts.push_back(KeyText(row, s));
  return texts;
}

// An Always Add item that runs a script file when it is the die value (as the roll request
// tells one).
bool IsScriptItem(const Text& item) { return FindLower(item, u".die") != kNoPos; }

bool Listed(const std::vector<Text>& list, const Text& item) {
  for (const Text& entry : list)
    if (entry == item) return true;
  return false;
}

// The profile's [StartScripts], then which script items it does not name.
void ReadStartScripts(const std::string& iniPath) {
  IniRegister(Text(kStartScripts), iniPath);
  const int count = std::max(0, IniReadInt(u"Count", 0));
  std::vector<Text> known;
  const Text absent = u"\x1F";
  for (int i = 1; i <= count && i <= kInt16Max; ++i) {
    const Text item = IniReadString(NumberText(i), absent);
    if (item != absent) known.push_back(item);
  }
  FilesAsRead& asRead = AsRead();
  asRead.knownScriptsListed = count;
  asRead.unconfirmedScripts.clear();
  for (const Text& item : CurrentSettings().AlwaysAddItems)
    if (IsScriptItem(item) && !Listed(known, item)) asRead.unconfirmedScripts.push_back(item);
}

// The profile part of loading: steps after the definitions file. A placement counts as read
// only when the file holds one, so that a first start leaves the window where the toolkit puts
// it.
void ReadProfile(const std::string& iniPath, bool windowMinimised, LoadResult& result) {
  Settings& s = CurrentSettings();
  for (const ProfileKey& row : kProfileKeys) {
    if (windowMinimised && row.kind == KeyKind::Placement) continue;
    IniRegister(Text(row.section), iniPath);
    if (ReadKey(row, s)) result.placementRead = true;
  }
}

// Two failure descriptions, one per line.
std::string Joined(const std::string& first, const std::string& second) {
  if (first.empty() || second.empty()) return first + second;
  return first + "\n" + second;
}

std::string DefinitionsFileBytes(TextEncoding encoding);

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
  ReadStartScripts(iniPath);
  std::string profileError;
  asRead.profileFailed = !IniEndUpdate(profileError);

  result.error = Joined(definitionsError, profileError);
  asRead.profileTexts = ProfileTexts();
  asRead.definitionsBytes = DefinitionsFileBytes(asRead.definitionsEncoding);
  asRead.snapshot = true;
  return result;
}

// Writes the keys whose text differs from `before` (all of them when it is empty) and the keys
// the file lacks now.
void WriteProfile(const std::string& iniPath, bool windowMinimised,
                  const std::vector<Text>& before) {
  Settings& s = CurrentSettings();
  const Text absent = u"\x1F";
  for (std::size_t i = 0; i < std::size(kProfileKeys); ++i) {
    const ProfileKey& row = kProfileKeys[i];
    if (windowMinimised && row.kind == KeyKind::Placement) continue;
    IniRegister(Text(row.section), iniPath);
    const Text key(row.key);
    const Text text = KeyText(row, s);
    if (i < before.size() && before[i] == text && IniReadString(key, absent) != absent) continue;
    IniWriteString(key, text);
  }
  // Every script item is known but those still waiting for the person's answer. A profile that
  // never listed any gets no section while there is nothing to list.
  std::vector<Text> known;
  for (const Text& item : s.AlwaysAddItems)
    if (IsScriptItem(item) && !Listed(AsRead().unconfirmedScripts, item)) known.push_back(item);
  if (known.empty() && AsRead().knownScriptsListed == 0) return;
  IniRegister(Text(kStartScripts), iniPath);
  IniWriteInt(u"Count", static_cast<int>(known.size()));
  for (std::size_t i = 0; i < known.size(); ++i)
    IniWriteString(NumberText(static_cast<double>(i + 1)), known[i]);
}

std::string DefinitionsFileBytes(TextEncoding encoding) {
  SettingsText text;
  text.encoding = encoding;
  for (const char* line : kDefinitionsHeader) text.lines.push_back(FromAscii(line));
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
  // What a save that was cut short left behind goes at the next start that may write here.
  for (const char* name : {kProfileFileName, kDefinitionsFileName})
    RemoveStaleTemporaryFiles(SettingsFilePath(folder.directory, name));
  return Load(folder, windowMinimised, true);
}

LoadResult LoadSettingsReadOnly(const SettingsFolder& folder) {
  const std::string dataError = ReadDataFileFrom(folder, false);
  LoadResult result = Load(folder, false, false);
  result.error = Joined(dataError, result.error);
  return result;
}

std::string SaveSettings(const SettingsFolder& folder, bool windowMinimised) {
  FilesAsRead& asRead = AsRead();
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
    WriteProfile(iniPath, windowMinimised, asRead.profileTexts);
    if (IniEndUpdate(profileError)) asRead.profileTexts = ProfileTexts();
  }

  std::string definitionsError;
  if (!asRead.definitionsFailed) {
    const std::string bytes = DefinitionsFileBytes(asRead.definitionsEncoding);
    const bool changed = !asRead.snapshot || bytes != asRead.definitionsBytes;
    if ((changed || !fs::exists(defPath)) && WriteFileAtomically(defPath, bytes, definitionsError))
      asRead.definitionsBytes = bytes;
  }
  return profileError.empty() ? definitionsError : profileError;
}

bool StartScriptUnconfirmed(const Text& item) { return Listed(AsRead().unconfirmedScripts, item); }

void ConfirmStartScript(const Text& item) { std::erase(AsRead().unconfirmedScripts, item); }

void ResetSettings() {
  CurrentSettings() = Settings{};
  CurrentDieTables() = DieTables{};
  AsRead() = FilesAsRead{};
}

}  // namespace zorvane
