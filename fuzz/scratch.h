// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// A private directory per fuzz process, for the files that the targets write and read.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "evaluate/text.h"

namespace zorvane::fuzz {

// Created on first use, below $TMPDIR (or /tmp); the process works inside it, so files that a
// script opens by a bare name land there.
inline const std::filesystem::path& ScratchDirectory() {
  static const std::filesystem::path dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorvane-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    std::filesystem::current_path(pattern);
    return std::filesystem::path(pattern);
  }();
  return dir;
}

// Empties the scratch directory.
inline void ClearScratch() {
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDirectory()))
    std::filesystem::remove_all(entry.path());
}

// Could the script open a file outside the scratch directory? On when a line that mentions
// "file" also holds a path separator. OPEN FILE takes its file name from its own line as
// written (after "@" calls, whose results are numbers), so other scripts open bare names only.
inline bool MayOpenFileOutsideScratch(TextView script) {
  std::size_t start = 0;
  while (start <= script.size()) {
    std::size_t end = script.find_first_of(u"\r\n", start);
    if (end == kNoPos) end = script.size();
    const TextView line = script.substr(start, end - start);
    if (FindLower(line, u"file") != kNoPos &&
        (line.find(u'/') != kNoPos || line.find(u'\\') != kNoPos))
      return true;
    start = end + 1;
  }
  return false;
}

}  // namespace zorvane::fuzz
