/*
 * Reads and edits "key=value" profile files as lists of text lines, and replaces a file on disk by
 * way of a temporary file and a rename. The Ini functions share one process-wide state:
 * IniRegister picks the section and file that later reads and writes refer to, so it has to come
 * first. Outside an update, a read or write loads the file anew, and a write saves it at once.
 * Between IniBeginUpdate and IniEndUpdate, calls for the same file work on one document in memory,
 * which is saved at the end if something was stored.
 */
#include "engine/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "evaluate/host.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

// A "[name]" line; `name` gets the trimmed text between "[" and the first "]".
bool SectionLine(TextView line, Text& name) {
  const Text trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != u'[') return false;
  const std::size_t close = Find(trimmed, u']');
  if (close == kNoPos) return false;
  // Text after the bracket is ignored: in "[Flags] x" the bracket is at 6, so five characters from
  // index 1 give "Flags".
  name = Trim(TextView(trimmed).substr(1, close - 1));
  return true;
}

// A "key=value" line; both trimmed. A line that begins with ";" is a comment, never a key.
bool KeyLine(TextView line, Text& key, Text& value) {
  const std::size_t start = line.find_first_not_of(u' ');
  if (start != TextView::npos && line[start] == u';') return false;
  // The first "=" splits the line, so "a=b=c" has key "a" and value "b=c".
  const std::size_t equals = Find(line, u'=');
  if (equals == kNoPos) return false;
  key = Trim(line.substr(0, equals));
  if (key.empty()) return false;
  value = Trim(line.substr(equals + 1));
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string Describe(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

// Loops because write may accept fewer bytes than it was given; each pass drops the part already
// written.
bool WriteAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      // A signal arrived before anything was written, so the same bytes are tried again.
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
  // There is no O_CREAT: the file must already exist, as mkstemp has made it.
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
  // The descriptor is closed on failure too, but the first error is the one reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (!ok) error = Describe(tempPath, code);
  return ok;
}

// Holds the replaceable write step; while it is empty, WriteFileAtomically uses RealWriteStep.
AtomicWriteStep& WriteStep() {
  static AtomicWriteStep step;
  return step;
}

// Permissions for the new file: the old file's, or what a plain create would give.
mode_t ModeFor(const std::string& path) {
  struct stat old{};
  if (::stat(path.c_str(), &old) == 0) return old.st_mode & 07777;
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

struct IniState {
  Text section;
  std::string file;
  bool registered = false;
  // An update in progress.
  bool updating = false;
  std::string updateFile;
  ProfileDocument document;
  bool changed = false;
  std::string loadError;  // the held file exists but could not be read: it is not written
  std::string lastWriteError;
};

IniState& State() {
  static IniState state;
  return state;
}

// A missing file is an empty document; a file that exists but cannot be read is a failure,
// so that no write replaces it with a document that lacks its lines.
bool LoadDocument(const std::string& file, ProfileDocument& document, std::string& error) {
  // Cleared first, so that after a failure the caller holds an empty document.
  document = ProfileDocument{};
  std::error_code ec;
  // If the existence check itself fails, the file does not count as missing; the read below
  // decides.
  if (!fs::exists(file, ec) && !ec) return true;
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) {
    error = Describe(file, errno ? errno : EIO);
    return false;
  }
  document = ProfileDocument::Parse(bytes);
  return true;
}

// The paths are compared as text, so another spelling of the same path goes to the disk instead.
bool Updating(const IniState& state) { return state.updating && state.updateFile == state.file; }

std::optional<Text> Lookup(const Text& key) {
  IniState& state = State();
  if (Updating(state)) return state.document.Get(state.section, key);
  ProfileDocument document;
  std::string error;
  // The error is dropped here: the document is then empty, the key is not found, and the reader
  // falls back to its default.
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
  // The whole file is read before the change, so that its other lines survive the rewrite.
  if (!LoadDocument(state.file, document, error)) {
    state.lastWriteError = error;
    return;
  }
  document.Set(state.section, key, value);
  // A later success does not clear the error; it stays until IniTakeWriteError collects it.
  if (!WriteFileAtomically(state.file, document.Serialize(), error)) state.lastWriteError = error;
}

}  // namespace

ProfileDocument ProfileDocument::Parse(std::string_view bytes) {
  ProfileDocument document;
  // A UTF-8 byte order mark would hide a "[" at the start of the first line. Serialize does not
  // write it back.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty()) {
    const std::size_t end = bytes.find_first_of("\r\n");
    document.lines_.push_back(FromUtf8(bytes.substr(0, end)));
    if (end == std::string_view::npos) break;
    std::size_t next = end + 1;
    // CR LF counts as one line end; otherwise each such pair would add an empty line.
    if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
    bytes.remove_prefix(next);
  }
  return document;
}

std::optional<Text> ProfileDocument::Get(TextView section, TextView key) const {
  // Only the first section of a name counts, as with the platform's profile functions.
  Text name, lineKey, value;
  std::size_t i = 0;
  while (i < lines_.size() && !(SectionLine(lines_[i], name) && EqualsNoCase(name, section))) ++i;
  // Starts after the header and stops at the next section line. If no header matched, i is already
  // past the end and nothing is searched. Of duplicate keys, the first wins.
  for (++i; i < lines_.size() && !SectionLine(lines_[i], name); ++i)
    if (KeyLine(lines_[i], lineKey, value) && EqualsNoCase(lineKey, key)) return value;
  return std::nullopt;
}

void ProfileDocument::Set(TextView section, TextView key, TextView value) {
  Text name, lineKey, lineValue;
  std::size_t header = kNoPos;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (SectionLine(lines_[i], name) && EqualsNoCase(name, section)) {
      header = i;
      break;
    }
  if (header == kNoPos) {
    lines_.push_back(u"[" + Text(section) + u"]");
    lines_.push_back(Text(key) + u"=" + Text(value));
    return;
  }
  // A new key goes after the section's last non-blank line. With "[Flags]", "OnTop=0", "",
  // "[Fonts]" this ends at 1, so the key is inserted at index 2, before the blank line.
  std::size_t lastNonBlank = header;
  std::size_t i = header + 1;
  for (; i < lines_.size() && !SectionLine(lines_[i], name); ++i) {
    if (KeyLine(lines_[i], lineKey, lineValue) && EqualsNoCase(lineKey, key)) {
      // The key keeps the file's spelling, but blanks around "=" go: storing -1 under "ontop"
      // turns "OnTop = 0" into "OnTop=-1".
      lines_[i] = lineKey + u"=" + Text(value);
      return;
    }
    if (!Trim(lines_[i]).empty()) lastNonBlank = i;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastNonBlank + 1),
                Text(key) + u"=" + Text(value));
}

// Each line ends in CR LF, whatever line ends the file had when it was read.
std::string ProfileDocument::Serialize() const {
  std::string bytes;
  for (const Text& line : lines_) {
    bytes += ToUtf8(line);
    bytes += "\r\n";
  }
  return bytes;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  error.clear();
  // The temporary file lies in the target's directory because rename cannot cross file systems.
  std::string tempPath = path + ".XXXXXX";
  const int fd = ::mkstemp(tempPath.data());
  if (fd < 0) {
    error = Describe(path, errno);
    return false;
  }
  ::close(fd);
  const AtomicWriteStep& step = WriteStep();
  const bool written = step ? step(tempPath, bytes, error) : RealWriteStep(tempPath, bytes, error);
  // The mode is set before the rename, since mkstemp creates a file only its owner can use. The
  // rename swaps the file in one step, so readers find either the old content or the new.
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
  // errno has to be read before unlink, which may change it.
  if (written) error = Describe(path, errno);
  // A replaced step may fail without a text, and callers such as SaveSettings take an empty error
  // as success.
  if (error.empty()) error = path + ": write failed";
  ::unlink(tempPath.c_str());
  return false;
}

void SetAtomicWriteStepForTesting(AtomicWriteStep step) { WriteStep() = std::move(step); }

void IniRegister(const Text& section, const std::string& file) {
  IniState& state = State();
  state.section = Trim(section);
  const std::size_t first = file.find_first_not_of(' ');
  const std::size_t last = file.find_last_not_of(' ');
  state.file = first == std::string::npos ? std::string() : file.substr(first, last - first + 1);
  state.registered = true;
}

// Reads an optional sign and the leading digits: "12abc" gives 12, and "abc" gives 0, not the
// default. The default serves only for a missing or empty value.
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
    // Capping at each digit keeps long numbers from overflowing. The cap is one above INT_MAX so
    // that "-2147483648" still reads exactly; a positive value is brought down to INT_MAX below.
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
  // Unlike in IniReadInt, a key that is present but empty gives the empty text, not the default.
  Text value = Lookup(key).value_or(defaultValue);
  if (value.size() > kMaxProfileValue) {
    value.resize(kMaxProfileValue);
    // The cut may fall inside a surrogate pair; a high half left at the end is dropped.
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
  CurrentHost().ShowMessage(T("[Section] and FileName Not Registered in Private.Ini!"),
                            T("IniFile Logic Error"));
}

// Only one update is held at a time: a second call discards unsaved changes of the first. A load
// failure is kept for IniEndUpdate, and reads meanwhile see an empty document.
void IniBeginUpdate(const std::string& file) {
  IniState& state = State();
  state.updating = true;
  state.updateFile = file;
  state.changed = false;
  state.loadError.clear();
  LoadDocument(file, state.document, state.loadError);
}

bool IniEndUpdate(std::string& error) {
  error.clear();
  IniState& state = State();
  // Ending without an open update counts as success.
  if (!state.updating) return true;
  state.updating = false;
  bool ok = true;
  // A load failure is returned even if nothing was stored; Load in settings_file.cpp uses this to
  // mark the profile as unread.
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

// Taking the error also clears it, so a failure is reported once; if several writes failed, the
// last one's text is returned.
std::string IniTakeWriteError() { return std::exchange(State().lastWriteError, std::string()); }

void IniResetForTesting() { State() = IniState{}; }

}  // namespace zorvane
