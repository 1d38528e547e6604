// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "app/terminal_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zorvane {

void AppendUtf8Converted(std::string& out, TextView text) {
  const std::size_t start = out.size();
  out.resize(start + text.size());
  char* p = out.data() + start;
  for (char16_t c : text) {
    if (c >= 0x80) {
      out.resize(start);
      out += ToUtf8(text);
      return;
    }
    *p++ = static_cast<char>(c);
  }
}

void StandardOutput::Flush() {
  if (buffer_.empty()) return;
  if (!failed_) Write();
  buffer_.clear();
}

void StandardOutput::Write() {
  // Straight to the descriptor: stdio would keep the bytes of a failed write for another try
  // at exit.
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;  // Ctrl-C during the write
    if (written <= 0) {
      failed_ = true;
      std::fprintf(stderr, "zorvane-roll: cannot write standard output: %s\n",
                   std::strerror(written < 0 ? errno : EIO));
      std::fflush(stderr);
      return;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace zorvane
