// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Standard output of zorvane-roll: the results, and the output windows' text.
#pragma once

#include <string>

#include "evaluate/text.h"

namespace zorvane {

// Standard output through one buffer, written in large chunks. Whatever goes to standard error
// or waits for standard input flushes it first, so that a person or a co-process sees the
// results that came before a message, a question or the next read.
//
// A write that fails (a full disk, a closed pipe with SIGPIPE ignored) is reported once on
// standard error; from then on failed() is on and everything written is dropped, so that the
// caller can stop and exit with status 1.
class StandardOutput {
 public:
  StandardOutput() = default;
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;
  ~StandardOutput() { Flush(); }

  std::string& buffer() { return buffer_; }
  void MaybeFlush() {
    if (buffer_.size() >= kChunk) Flush();
  }
  void Flush();
  bool failed() const { return failed_; }

 private:
  void Write();

  static constexpr std::size_t kChunk = 1 << 16;
  std::string buffer_;
  bool failed_ = false;
};

// Appends the text in UTF-8, any length and any characters.
void AppendUtf8Converted(std::string& out, TextView text);

// Appends the text in UTF-8. A short ASCII text, a result, the common case, is appended here
// byte by byte (a resize would clear it first), any other out of line.
inline void AppendUtf8(std::string& out, TextView text) {
  constexpr std::size_t kShort = 32;
  if (text.size() <= kShort) {
    std::size_t i = 0;
    while (i < text.size() && text[i] < 0x80) ++i;
    if (i == text.size()) {
      for (const char16_t c : text) out.push_back(static_cast<char>(c));
      return;
    }
  }
  AppendUtf8Converted(out, text);
}

// Appends the text in UTF-8 as terminal lines: CR LF and a lone CR become LF, and the last line
// gets a LF when it has none. An empty text appends nothing.
inline void AppendLines(std::string& out, TextView text) {
  if (text.empty()) return;
  const std::size_t start = out.size();
  AppendUtf8(out, text);
  std::size_t w = start;
  for (std::size_t r = start; r < out.size(); ++r) {
    if (out[r] == '\r') {
      out[w++] = '\n';
      if (r + 1 < out.size() && out[r + 1] == '\n') ++r;
    } else {
      out[w++] = out[r];
    }
  }
  out.resize(w);
  if (out.back() != '\n') out.push_back('\n');
}

}  // namespace zorvane
