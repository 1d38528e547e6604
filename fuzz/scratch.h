// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// A private directory per fuzz process, for the files that the targets write and read.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zorvane::fuzz {

// Created on first use, below $TMPDIR (or /tmp); the process works inside it. A fuzzed script
// is in no file, so the program's own write rules (script/write_rules.h) keep what it writes
// beneath this folder (character devices aside), and the fuzz host, with no one to ask,
// refuses every file outside it.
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

}  // namespace zorvane::fuzz
