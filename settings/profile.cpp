// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "settings/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/limits.h"
#include "settings/state.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

// The line scans look into the lines without copying them: every key read walks the lines of
// its section, and one value may be as long as the file.

// A "[name]" line; `name` gets the trimmed text between "[" and the first "]".
bool SectionLine(TextView line, TextView& name) {
  const TextView trimmed = TrimView(line);
  if (trimmed.empty() || trimmed.front() != u'[') return false;
  const std::size_t close = trimmed.find(u']');
  if (close == TextView::npos) return false;
  name = TrimView(trimmed.substr(1, close - 1));
  return true;
}

// A "key=value" line; both trimmed. A line that begins with ";" is a comment, never a key.
bool KeyLine(TextView line, TextView& key, TextView& value) {
  const std::size_t start = line.find_first_not_of(u' ');
  if (start != TextView::npos && line[start] == u';') return false;
  const std::size_t equals = line.find(u'=');
  if (equals == TextView::npos) return false;
  key = TrimView(line.substr(0, equals));
  if (key.empty()) return false;
  value = TrimView(line.substr(equals + 1));
  return true;
}

std::string Describe(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

// Windows-1252 bytes 0x80 to 0x9F; the five the code page leaves undefined stand for themselves.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t FromWindows1252(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
}

// The byte for `c`, or no value when the code page has no such character.
std::optional<char> ToWindows1252(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i)
    if (kWindows1252High[i] == c) return static_cast<char>(0x80 + i);
  return std::nullopt;
}

// Valid UTF-8 is what FromUtf8 decodes without a replacement and ToUtf8 gives back unchanged:
// no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool ValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < bytes.size()) {
    const unsigned char b0 = at(i);
    std::size_t length = 1;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (b0 < 0x80) {
      ++i;
      continue;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      if (b0 == 0xE0) low = 0xA0;
      if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      if (b0 == 0xF0) low = 0x90;
      if (b0 == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > bytes.size() || at(i + 1) < low || at(i + 1) > high) return false;
    for (std::size_t k = 2; k < length; ++k)
      if ((at(i + k) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// The read of a settings file: the bytes, or false with errno set.
bool ReadAll(int fd, std::string& bytes) {
  char buffer[kFileReadChunk];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

bool WriteAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes, then flushes to the device: a full disk often shows only at fsync or close.
bool RealWriteStep(const std::string& tempPath, std::string_view bytes, std::string& error) {
  const int fd = ::open(tempPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    error = Describe(tempPath, errno);
    return false;
  }
  int code = 0;
  bool ok = WriteAll(fd, bytes, code);
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    code = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (!ok) error = Describe(tempPath, code);
  return ok;
}

AtomicWriteStep& WriteStep() { return CurrentSettingsState().writeStep; }

// Permissions for the new file: the old file's, or what a plain create would give.
mode_t ModeFor(const std::string& path) {
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) return old.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

IniState& State() { return CurrentSettingsState().profile; }

// A missing file is an empty document; a file that exists but cannot be read is a failure,
// so that no write replaces it with a document that lacks its lines.
bool LoadDocument(const std::string& file, ProfileDocument& document, std::string& error) {
  SettingsText text;
  const bool ok = ReadSettingsText(file, text, error) != ReadStatus::Failed;
  document = ProfileDocument(std::move(text));
  return ok;
}

bool Updating(const IniState& state) { return state.updating && state.updateFile == state.file; }

std::optional<Text> Lookup(const Text& key) {
  IniState& state = State();
  if (Updating(state)) return state.document.Get(state.section, key);
  ProfileDocument document;
  std::string error;
  LoadDocument(state.file, document, error);
  return document.Get(state.section, key);
}

void Store(const Text& key, const Text& value) {
  IniState& state = State();
  if (Updating(state)) {
    state.document.Set(state.section, key, value);
    state.changed = true;
    return;
  }
  ProfileDocument document;
  std::string error;
  if (!LoadDocument(state.file, document, error)) {
    state.lastWriteError = error;
    return;
  }
  document.Set(state.section, key, value);
  if (!WriteFileAtomically(state.file, document.Serialize(), error)) state.lastWriteError = error;
}

}  // namespace

std::vector<std::string_view> SplitLineBytes(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find_first_of("\r\n");
    lines.push_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    std::size_t next = end + 1;
    if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
    bytes.remove_prefix(next);
  }
  return lines;
}

SettingsText DecodeSettingsText(std::string_view bytes) {
  SettingsText text;
  if (!ValidUtf8(bytes)) {
    text.encoding = TextEncoding::Windows1252;
  } else if (bytes.starts_with("\xEF\xBB\xBF")) {
    text.byteOrderMark = true;
    bytes.remove_prefix(3);
  }
  for (const std::string_view line : SplitLineBytes(bytes)) {
    if (text.encoding == TextEncoding::Utf8) {
      text.lines.push_back(FromUtf8(line));
    } else {
      Text& decoded = text.lines.emplace_back();
      for (const char byte : line)
        decoded.push_back(FromWindows1252(static_cast<unsigned char>(byte)));
    }
  }
  return text;
}

std::string EncodeSettingsText(const SettingsText& text) {
  std::string bytes;
  if (text.encoding == TextEncoding::Windows1252) {
    for (const Text& line : text.lines) {
      for (const char16_t c : line) {
        const std::optional<char> byte = ToWindows1252(c);
        if (!byte) return EncodeSettingsText({text.lines, TextEncoding::Utf8, false});
        bytes.push_back(*byte);
      }
      bytes += "\r\n";
    }
    // Bytes that are valid UTF-8 would be read back as UTF-8, and mean other characters once
    // they hold one above 0x7F ("\xC3\xA9" reads as one "é"); the lines go out as UTF-8 then.
    if (ValidUtf8(bytes)) return EncodeSettingsText({text.lines, TextEncoding::Utf8, false});
    return bytes;
  }
  if (text.byteOrderMark) bytes = "\xEF\xBB\xBF";
  for (const Text& line : text.lines) {
    bytes += ToUtf8(line);
    bytes += "\r\n";
  }
  return bytes;
}

ReadStatus ReadSettingsText(const std::string& path, SettingsText& text, std::string& error) {
  text = SettingsText{};
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return ReadStatus::Missing;
  if (status.type() == fs::file_type::directory) {
    error = Describe(path, EISDIR);
    return ReadStatus::Failed;
  }
  // A link loop or a folder that may not be searched shows as an error here and at the open.
  if (!ec && status.type() != fs::file_type::regular) return ReadStatus::Missing;
  return ReadDecodedFile(path, text, error) ? ReadStatus::Read : ReadStatus::Failed;
}

bool ReadFileBytes(const std::string& path, std::string& bytes, int& error) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || !ReadAll(fd, bytes)) {
    error = errno;  // a directory fails at the read, with EISDIR
    if (fd >= 0) ::close(fd);
    bytes.clear();
    return false;
  }
  ::close(fd);
  return true;
}

bool ReadLineFile(const std::string& path, const LineLimits& limits, std::string& bytes,
                  std::string& reason) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  // A UTF-16 unit is at most three bytes of UTF-8 (a byte that is no UTF-8 decodes to one
  // unit), so a line of more bytes than this is too long once decoded as well.
  const std::size_t maxLineBytes =
      limits.lineLength > SIZE_MAX / 3 ? SIZE_MAX : 3 * limits.lineLength;
  std::size_t lines = 0;      // lines ended so far
  std::size_t lineBytes = 0;  // bytes of the line under way
  bool afterCr = false;       // a CR ended the last line: an LF right after it belongs to it
  char buffer[kFileReadChunk];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      reason = std::strerror(errno);  // a directory fails here, with EISDIR
      ::close(fd);
      bytes.clear();
      return false;
    }
    for (ssize_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (afterCr && c == '\n') {
        afterCr = false;
        continue;
      }
      afterCr = false;
      // This byte is part of line lines + 1.
      if (lines == limits.lines) {
        reason = "more than " + std::to_string(limits.lines) + " lines";
        ::close(fd);
        bytes.clear();
        return false;
      }
      if (c == '\r' || c == '\n') {
        ++lines;
        lineBytes = 0;
        afterCr = c == '\r';
      } else if (++lineBytes > maxLineBytes) {
        reason = "line " + std::to_string(lines + 1) + " is longer than " +
                 std::to_string(limits.lineLength) + " characters";
        ::close(fd);
        bytes.clear();
        return false;
      }
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

bool LineLengthWithin(const std::vector<Text>& lines, const LineLimits& limits,
                      std::string& reason) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].size() > limits.lineLength) {
      reason = "line " + std::to_string(i + 1) + " is longer than " +
               std::to_string(limits.lineLength) + " characters";
      return false;
    }
  return true;
}

bool ReadDecodedFile(const std::string& path, SettingsText& text, std::string& error,
                     const LineLimits& limits) {
  text = SettingsText{};
  std::string bytes;
  std::string reason;
  if (!ReadLineFile(path, limits, bytes, reason)) {
    error = path + ": " + reason;
    return false;
  }
  text = DecodeSettingsText(bytes);
  if (!LineLengthWithin(text.lines, limits, reason)) {
    text = SettingsText{};
    error = path + ": " + reason;
    return false;
  }
  return true;
}

ProfileDocument ProfileDocument::Parse(std::string_view bytes) {
  return ProfileDocument(DecodeSettingsText(bytes));
}

std::optional<Text> ProfileDocument::Get(TextView section, TextView key) const {
  // Only the first section of a name counts, as with the platform's profile functions.
  const std::vector<Text>& lines = text_.lines;
  TextView name, lineKey, value;
  std::size_t i = 0;
  while (i < lines.size() && !(SectionLine(lines[i], name) && EqualsNoCase(name, section))) ++i;
  for (++i; i < lines.size() && !SectionLine(lines[i], name); ++i)
    if (KeyLine(lines[i], lineKey, value) && EqualsNoCase(lineKey, key)) return Text(value);
  return std::nullopt;
}

void ProfileDocument::Set(TextView section, TextView key, TextView value) {
  std::vector<Text>& lines = text_.lines;
  TextView name, lineKey, lineValue;
  std::size_t header = kNoPos;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (SectionLine(lines[i], name) && EqualsNoCase(name, section)) {
      header = i;
      break;
    }
  if (header == kNoPos) {
    lines.push_back(u"[" + Text(section) + u"]");
    lines.push_back(Text(key) + u"=" + Text(value));
    return;
  }
  std::size_t lastNonBlank = header;
  std::size_t i = header + 1;
  for (; i < lines.size() && !SectionLine(lines[i], name); ++i) {
    if (KeyLine(lines[i], lineKey, lineValue) && EqualsNoCase(lineKey, key)) {
      lines[i] = Text(lineKey) + u"=" + Text(value);
      return;
    }
    if (!TrimView(TextView(lines[i])).empty()) lastNonBlank = i;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastNonBlank + 1),
               Text(key) + u"=" + Text(value));
}

std::string ProfileDocument::Serialize() const { return EncodeSettingsText(text_); }

namespace {

// Symbolic links followed before a write gives up and replaces the link itself; the system's
// own limit for a path lookup (40 on Linux) is of the same order.

// The file a write to `path` replaces: the final target of a chain of symbolic links (which need
// not exist yet), else `path` itself. A loop or a chain beyond kMaxLinkDepth gives `path`.
std::string WriteTarget(const std::string& path) {
  fs::path target = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return target.string();
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) return path;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return path;
}

}  // namespace

void RemoveStaleTemporaryFiles(const std::string& link) {
  const fs::path path = WriteTarget(link);
  const std::string prefix = path.filename().string() + ".";
  std::error_code ec;
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // mkstemp's six letters and digits.
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; }))
      continue;
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || it->is_symlink(entryError)) continue;
    // A write under way in another instance takes milliseconds; an older file is left over.
    const auto written = it->last_write_time(entryError);
    if (entryError || now - written < std::chrono::minutes(1)) continue;
    fs::remove(it->path(), entryError);
  }
}

bool WriteFileAtomically(const std::string& link, std::string_view bytes, std::string& error) {
  error.clear();
  const std::string path = WriteTarget(link);
  // Only a regular file is ever replaced: the rename would put a file in the place of a
  // device, a FIFO or a socket (as root, of /dev/null itself), which no read took as a file.
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!ec && fs::exists(status) && !fs::is_regular_file(status)) {
    error = path + ": not a regular file; it is left as it is";
    return false;
  }
  std::string tempPath = path + ".XXXXXX";
  const int fd = ::mkstemp(tempPath.data());
  if (fd < 0) {
    error = Describe(path, errno);
    return false;
  }
  ::close(fd);
  const AtomicWriteStep& step = WriteStep();
  const bool written = step ? step(tempPath, bytes, error) : RealWriteStep(tempPath, bytes, error);
  if (written && ::chmod(tempPath.c_str(), ModeFor(path)) == 0 &&
      ::rename(tempPath.c_str(), path.c_str()) == 0) {
    // Makes the rename itself durable; a failure here no longer endangers either file.
    const std::string directory = fs::path(path).parent_path().string();
    const int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_CLOEXEC);
    if (dirFd >= 0) {
      ::fsync(dirFd);
      ::close(dirFd);
    }
    return true;
  }
  if (written) error = Describe(path, errno);
  if (error.empty()) error = path + ": write failed";
  ::unlink(tempPath.c_str());
  return false;
}

void SetAtomicWriteStepForTesting(AtomicWriteStep step) { WriteStep() = std::move(step); }

void IniRegister(const Text& section, const std::string& file) {
  IniState& state = State();
  state.section = Trim(section);
  state.file = std::string(TrimView(std::string_view(file)));
  state.registered = true;
}

int IniReadInt(const Text& key, int defaultValue) {
  if (!State().registered) {
    IniLogicError();
    return 0;
  }
  const std::optional<Text> value = Lookup(key);
  if (!value || value->empty()) return defaultValue;
  std::size_t i = 0;
  bool negative = false;
  if ((*value)[0] == u'-' || (*value)[0] == u'+') {
    negative = (*value)[0] == u'-';
    ++i;
  }
  long long number = 0;
  for (; i < value->size() && IsDigit((*value)[i]); ++i) {
    number = number * 10 + ((*value)[i] - u'0');
    if (number > static_cast<long long>(INT_MAX) + 1) number = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) number = -number;
  if (number > INT_MAX) number = INT_MAX;
  return static_cast<int>(number);
}

Text IniReadString(const Text& key, const Text& defaultValue) {
  if (!State().registered) {
    IniLogicError();
    return Text();
  }
  Text value = Lookup(key).value_or(defaultValue);
  if (value.size() > kMaxProfileValue) {
    value.resize(kMaxProfileValue);
    if (value.back() >= 0xD800 && value.back() <= 0xDBFF) value.pop_back();
  }
  return value;
}

void IniWriteInt(const Text& key, int value) {
  if (!State().registered) {
    IniLogicError();
    return;
  }
  Store(key, FromUtf8(std::to_string(value)));
}

void IniWriteString(const Text& key, const Text& value) {
  if (!State().registered) {
    IniLogicError();
    return;
  }
  Store(key, value);
}

void IniLogicError() {
  CurrentHost().ShowMessage(u"[Section] and FileName Not Registered in Private.Ini!",
                            kIniLogicErrorMessage);
}

void IniBeginUpdate(const std::string& file, const std::string& startFrom) {
  IniState& state = State();
  state.updating = true;
  state.updateFile = file;
  state.changed = false;
  state.loadError.clear();
  std::error_code ec;
  const bool absent = fs::status(file, ec).type() == fs::file_type::not_found;
  LoadDocument(absent && !startFrom.empty() ? startFrom : file, state.document, state.loadError);
}

bool IniEndUpdate(std::string& error) {
  error.clear();
  IniState& state = State();
  if (!state.updating) return true;
  state.updating = false;
  bool ok = true;
  if (!state.loadError.empty()) {
    error = state.loadError;
    ok = false;
  } else if (state.changed) {
    ok = WriteFileAtomically(state.updateFile, state.document.Serialize(), error);
  }
  state.document = ProfileDocument{};
  state.changed = false;
  return ok;
}

std::string IniTakeWriteError() { return std::exchange(State().lastWriteError, std::string()); }

}  // namespace zorvane
