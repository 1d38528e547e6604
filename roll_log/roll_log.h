// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The roll log: every roll the player makes, kept between runs in one file of JSON Lines, one
// record a line. A line is written whole by one append, so a program killed while writing
// leaves at most one torn last line, which reading skips and the next append closes off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane::rolllog {

struct RollRecord {
  std::int64_t time = 0;  // seconds since 1970-01-01 00:00 UTC
  std::string dieValue;   // UTF-8, as the box held it after the roll
  std::string result;     // UTF-8, the result label's text (a number or a failure marker)
  std::string trace;      // UTF-8, the long results text with LF line ends
  bool script = false;    // the die value ran a script (one-line or the editor's)
  bool traceCut = false;  // the trace was longer than the log keeps and was cut at its end
};

// The limits of the log. The newest `maxRecords` rolls are what the log holds; the file may
// grow past that by a tenth before it is rewritten, and never much past `maxBytes`.
struct LogLimits {
  std::size_t maxRecords = 10000;
  std::uint64_t maxBytes = 16u << 20;
  std::size_t maxTraceBytes = 16u << 10;  // of one record's trace; a longer one is cut
};

// One record as one line of JSON, without the line end. The trace is cut to `maxTraceBytes`
// (on a UTF-8 character boundary) and CR LF line ends are stored as LF.
std::string EncodeRecord(const RollRecord& record, std::size_t maxTraceBytes);
// nullopt for a line that is not a whole record (torn by a crash, or not written by us).
std::optional<RollRecord> DecodeRecord(std::string_view line);

// "2026-12-18T20:40:05Z" and back; nullopt for any other text.
std::string FormatTime(std::int64_t time);
std::optional<std::int64_t> ParseTime(std::string_view text);

// The records as CSV (RFC 4180: CR LF line ends, fields with a comma, quote or line end
// quoted), with a header line: time,die value,result,script,trace.
std::string FormatCsv(const std::vector<RollRecord>& records);

// Whether the roll of `dieValue` (UTF-8, as the box holds it after the roll) ran a script: a
// one-line script ("=..."), or the editor's (a value containing ".die", or "<current script>").
bool RunsScript(std::string_view dieValue);

// $XDG_STATE_HOME/zorvane/rolls, else ~/.local/state/zorvane/rolls.
std::string DefaultLogPath();

class RollLog {
 public:
  explicit RollLog(std::string path, LogLimits limits = {});

  // Appends one record, creating the file and its folder when missing; rewrites the file
  // without its oldest records when it has grown past the limits. Returns "" or what failed
  // ("PATH: No space left on device"); a failed append leaves the records before it readable.
  std::string Append(const RollRecord& record);
  // The newest `maxRecords` whole records, oldest first; torn and foreign lines are skipped
  // and counted in `skipped`. A missing file is an empty log, not a failure.
  std::vector<RollRecord> Read(std::string& error, std::size_t* skipped = nullptr) const;
  // Empties the log (the file is removed). Returns "" or what failed.
  std::string Clear();

  const std::string& path() const { return path_; }
  const LogLimits& limits() const { return limits_; }

 private:
  std::string Compact(int fd);

  std::string path_;
  LogLimits limits_;
  // Lines in the file as this object last knew it; -1 before the first append counted them.
  std::int64_t lines_ = -1;
};

}  // namespace zorvane::rolllog
