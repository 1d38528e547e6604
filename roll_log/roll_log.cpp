// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "roll_log/roll_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "evaluate/text.h"
#include "settings/settings_file.h"

namespace zorvane::rolllog {
namespace {

namespace fs = std::filesystem;

// The shortest line a record can take: `{"time":"...Z","value":"","result":"","script":false,
// "trace":""}` and its line end. A file smaller than this many bytes per line allowed cannot
// hold too many lines, so its lines need not be counted.
constexpr std::uint64_t kLeastLineBytes = 84;

void AppendJsonString(std::string& out, std::string_view text, bool crlfToLf) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\t': out.append("\\t"); break;
      case '\r':
        if (crlfToLf && i + 1 < text.size() && text[i + 1] == '\n') break;
        out.append("\\r");
        break;
      default:
        if (c < 0x20) {
          out.append("\\u00").push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

// A reader of the one flat object a record is: string and boolean values only.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : s_(text) {}

  void SkipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool Take(char c) {
    SkipSpace();
    if (i_ >= s_.size() || s_[i_] != c) return false;
    ++i_;
    return true;
  }
  bool AtEnd() {
    SkipSpace();
    return i_ == s_.size();
  }
  bool Word(std::string_view word) {
    SkipSpace();
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }
  bool Hex4(std::uint32_t& value) {
    if (i_ + 4 > s_.size()) return false;
    value = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') value |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }
  bool String(std::string& out) {
    out.clear();
    if (!Take('"')) return false;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (i_ >= s_.size()) return false;
      switch (s_[i_++]) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::uint32_t code = 0;
          if (!Hex4(code)) return false;
          Text units(1, static_cast<char16_t>(code));
          if (code >= 0xD800 && code < 0xDC00) {
            std::uint32_t low = 0;
            if (s_.substr(i_, 2) != "\\u") return false;
            i_ += 2;
            if (!Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            units.push_back(static_cast<char16_t>(low));
          } else if (code >= 0xDC00 && code < 0xE000) {
            return false;
          }
          out += ToUtf8(units);
          break;
        }
        default: return false;
      }
    }
    return false;  // torn inside a string
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

std::string Failure(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

bool WriteAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (n == 0) {
      error = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReadAll(int fd, std::string& bytes, int& error) {
  bytes.clear();
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// The whole lines of `bytes` (each without its LF); a last line without one is torn.
std::vector<std::string_view> WholeLines(std::string_view bytes, std::size_t& torn) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) break;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  torn = start < bytes.size() ? 1 : 0;
  return lines;
}

// What a rewrite carries over: a line shaped as a record. Reading it whole is left to Read, so
// that a rewrite of 10,000 records costs about a copy of the file.
bool LooksLikeRecord(std::string_view line) {
  return line.starts_with("{\"time\":\"") && line.ends_with("}");
}

// Closes the descriptor on every way out.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string EncodeRecord(const RollRecord& record, std::size_t maxTraceBytes) {
  std::string_view trace = record.trace;
  bool cut = record.traceCut;
  if (trace.size() > maxTraceBytes) {
    std::size_t end = maxTraceBytes;
    while (end > 0 && (static_cast<unsigned char>(trace[end]) & 0xC0) == 0x80) --end;
    trace = trace.substr(0, end);
    cut = true;
  }
  std::string line;
  line.reserve(96 + record.dieValue.size() + record.result.size() + trace.size());
  line.append("{\"time\":\"").append(FormatTime(record.time)).append("\",\"value\":");
  AppendJsonString(line, record.dieValue, false);
  line.append(",\"result\":");
  AppendJsonString(line, record.result, false);
  line.append(record.script ? ",\"script\":true" : ",\"script\":false");
  line.append(",\"trace\":");
  AppendJsonString(line, trace, true);
  if (cut) line.append(",\"cut\":true");
  line.push_back('}');
  return line;
}

std::optional<RollRecord> DecodeRecord(std::string_view line) {
  JsonReader in(line);
  if (!in.Take('{')) return std::nullopt;
  RollRecord record;
  bool haveTime = false, haveValue = false, haveResult = false;
  std::string key, value;
  if (!in.Take('}')) {
    do {
      if (!in.String(key) || !in.Take(':')) return std::nullopt;
      bool flag = false;
      bool isFlag = false;
      if (in.Word("true")) {
        flag = isFlag = true;
      } else if (in.Word("false")) {
        isFlag = true;
      } else if (!in.String(value)) {
        return std::nullopt;
      }
      if (key == "time") {
        const std::optional<std::int64_t> time = isFlag ? std::nullopt : ParseTime(value);
        if (!time) return std::nullopt;
        record.time = *time;
        haveTime = true;
      } else if (key == "value" && !isFlag) {
        record.dieValue = value;
        haveValue = true;
      } else if (key == "result" && !isFlag) {
        record.result = value;
        haveResult = true;
      } else if (key == "trace" && !isFlag) {
        record.trace = value;
      } else if (key == "script" && isFlag) {
        record.script = flag;
      } else if (key == "cut" && isFlag) {
        record.traceCut = flag;
      }
      // Other keys (of a later version) are passed over.
    } while (in.Take(','));
    if (!in.Take('}')) return std::nullopt;
  }
  if (!in.AtEnd() || !haveTime || !haveValue || !haveResult) return std::nullopt;
  return record;
}

std::string FormatTime(std::int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  char text[32] = "1970-01-01T00:00:00Z";
  if (::gmtime_r(&t, &tm) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::optional<std::int64_t> ParseTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t length, int& value) {
    const char* begin = text.data() + at;
    const auto [end, ec] = std::from_chars(begin, begin + length, value);
    return ec == std::errc() && end == begin + length;
  };
  std::tm tm{};
  if (!number(0, 4, tm.tm_year) || !number(5, 2, tm.tm_mon) || !number(8, 2, tm.tm_mday) ||
      !number(11, 2, tm.tm_hour) || !number(14, 2, tm.tm_min) || !number(17, 2, tm.tm_sec)) {
    return std::nullopt;
  }
  if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
      tm.tm_min > 59 || tm.tm_sec > 60) {
    return std::nullopt;
  }
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return static_cast<std::int64_t>(::timegm(&tm));
}

namespace {

bool IsNumberText(std::string_view field) {
  double value = 0;
  const char* begin = field.data();
  const char* end = begin + field.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, ec] = std::from_chars(begin, end, value);
  return begin != end && ec == std::errc() && stop == end;
}

void AppendCsvField(std::string& out, std::string_view field) {
  // A field a spreadsheet would take for a formula ("=2+3", "-1+d6") is kept as text by a
  // leading apostrophe; numbers stay numbers.
  const bool formula = !field.empty() &&
                       std::string_view("=+-@").find(field[0]) != std::string_view::npos &&
                       !IsNumberText(field);
  std::string text = formula ? "'" + std::string(field) : std::string(field);
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

std::string FormatCsv(const std::vector<RollRecord>& records) {
  std::string out = "time,die value,result,script,trace\r\n";
  for (const RollRecord& r : records) {
    out.append(FormatTime(r.time)).push_back(',');
    AppendCsvField(out, r.dieValue);
    out.push_back(',');
    AppendCsvField(out, r.result);
    out.append(r.script ? ",yes," : ",no,");
    AppendCsvField(out, r.trace);
    out.append("\r\n");
  }
  return out;
}

bool RunsScript(std::string_view dieValue) {
  std::string lower(dieValue);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return (!dieValue.empty() && dieValue[0] == '=') || lower.find(".die") != std::string::npos ||
         dieValue == "<current script>";
}

std::string DefaultLogPath() { return (fs::path(UserStateDirectory()) / "rolls").string(); }

RollLog::RollLog(std::string path, LogLimits limits) : path_(std::move(path)), limits_(limits) {}

std::string RollLog::Append(const RollRecord& record) {
  std::error_code ec;
  const fs::path parent = fs::path(path_).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) return parent.string() + ": " + ec.message();

  Descriptor file;
  struct stat st {};
  // Another process may have rewritten the file between the open and the lock: the lock is
  // then on the old file, and the append goes to the new one.
  for (int attempt = 0;; ++attempt) {
    file.fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file.fd < 0) return Failure(path_, errno);
    if (::flock(file.fd, LOCK_EX) != 0) return Failure(path_, errno);
    if (::fstat(file.fd, &st) != 0) return Failure(path_, errno);
    struct stat named {};
    if (!S_ISREG(st.st_mode) || attempt == 3 ||
        (::stat(path_.c_str(), &named) == 0 && named.st_ino == st.st_ino &&
         named.st_dev == st.st_dev)) {
      break;
    }
    ::close(std::exchange(file.fd, -1));
  }
  const bool regular = S_ISREG(st.st_mode);
  const auto size = static_cast<std::uint64_t>(regular ? st.st_size : 0);

  std::string line;
  if (size > 0) {
    // A torn last line (a crash in the middle of an append) is closed off, so that this
    // record starts a line of its own.
    char last = '\n';
    if (::pread(file.fd, &last, 1, static_cast<off_t>(size - 1)) == 1 && last != '\n')
      line.push_back('\n');
  }
  line.append(EncodeRecord(record, limits_.maxTraceBytes)).push_back('\n');
  int error = 0;
  if (!WriteAll(file.fd, line, error)) {
    // A part written (a full disk) is taken back where it can be.
    if (regular && ::ftruncate(file.fd, static_cast<off_t>(size)) != 0) {
      // left torn: reading skips the line and the next append closes it off
    }
    return Failure(path_, error);
  }
  if (!regular) return {};

  const std::uint64_t newSize = size + line.size();
  const std::uint64_t lineLimit = limits_.maxRecords + limits_.maxRecords / 10;
  if (newSize > limits_.maxBytes) return Compact(file.fd);
  if (newSize < kLeastLineBytes * (lineLimit + 1)) {
    lines_ = -1;  // too small to hold too many lines; counted again when it could
    return {};
  }
  if (lines_ < 0) {
    Descriptor reader;
    reader.fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    std::string bytes;
    if (reader.fd < 0 || !ReadAll(reader.fd, bytes, error)) return {};  // counted next time
    lines_ = static_cast<std::int64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  } else {
    lines_ += 1;
  }
  if (static_cast<std::uint64_t>(lines_) > lineLimit) return Compact(file.fd);
  return {};
}

// Called with the file locked: writes the newest records that the limits keep into a new file
// and puts it in the old one's place. The old file stays whole until the rename.
std::string RollLog::Compact(int fd) {
  std::string bytes;
  int error = 0;
  (void)fd;  // held for its lock; the records are read through a descriptor of their own
  Descriptor reader;
  reader.fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (reader.fd < 0) return Failure(path_, errno);
  if (!ReadAll(reader.fd, bytes, error)) return Failure(path_, error);
  std::size_t torn = 0;
  const std::vector<std::string_view> lines = WholeLines(bytes, torn);
  // Newest first, within the record count and three quarters of the size, so that the next
  // rewrite is a while away.
  const std::uint64_t keepBytes = limits_.maxBytes / 4 * 3;
  std::uint64_t kept = 0;
  std::size_t first = lines.size();
  std::size_t count = 0;
  while (first > 0 && count < limits_.maxRecords) {
    const std::string_view l = lines[first - 1];
    if (!LooksLikeRecord(l)) {
      --first;  // a foreign or torn line is not carried over
      continue;
    }
    if (kept + l.size() + 1 > keepBytes) break;
    kept += l.size() + 1;
    --first;
    ++count;
  }
  std::string out;
  out.reserve(kept);
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (!LooksLikeRecord(lines[i])) continue;
    out.append(lines[i]).push_back('\n');
  }
  const std::string temporary = path_ + ".new";
  Descriptor writer;
  writer.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (writer.fd < 0) return Failure(temporary, errno);
  if (!WriteAll(writer.fd, out, error) || ::fsync(writer.fd) != 0) {
    if (error == 0) error = errno;
    ::unlink(temporary.c_str());
    return Failure(temporary, error);
  }
  if (::rename(temporary.c_str(), path_.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    return Failure(path_, error);
  }
  lines_ = static_cast<std::int64_t>(count);
  return {};
}

std::vector<RollRecord> RollLog::Read(std::string& error, std::size_t* skipped) const {
  error.clear();
  if (skipped) *skipped = 0;
  Descriptor file;
  file.fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) {
    if (errno != ENOENT) error = Failure(path_, errno);
    return {};
  }
  std::string bytes;
  int readError = 0;
  if (!ReadAll(file.fd, bytes, readError)) {
    error = Failure(path_, readError);
    return {};
  }
  std::size_t torn = 0;
  const std::vector<std::string_view> lines = WholeLines(bytes, torn);
  std::vector<RollRecord> records;
  std::size_t bad = torn;
  for (const std::string_view line : lines) {
    if (std::optional<RollRecord> record = DecodeRecord(line)) {
      records.push_back(std::move(*record));
    } else if (!line.empty()) {
      ++bad;
    }
  }
  if (records.size() > limits_.maxRecords)
    records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(limits_.maxRecords));
  if (skipped) *skipped = bad;
  return records;
}

std::string RollLog::Clear() {
  lines_ = -1;
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return Failure(path_, errno);
  return {};
}

}  // namespace zorvane::rolllog
