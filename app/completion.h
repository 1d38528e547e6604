// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Shell completion for zorvane-roll, written from its options table: the script that bash, zsh
// or fish loads to complete the options and their values.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zorvane::cli {

// One option as completion sees it.
struct CompletedOption {
  char shortName;             // the letter of "-V", or '\0'
  std::string_view name;      // "--version"
  std::string_view argument;  // the value's name as --help shows it; empty for a flag
  std::string_view help;      // the help lines, separated by '\n'
};

// What a value of the option completes to, read from the value's name: "FILE" is a file name,
// "DIR" a folder, "a|b|c" one of the words; anything else is the player's own (no candidates).
enum class ValueKind { None, File, Directory, Words };
ValueKind KindOfValue(std::string_view argument);

// The completion script for the shell named "bash", "zsh" or "fish"; nothing for another name.
std::optional<std::string> CompletionScript(std::string_view shell,
                                            std::span<const CompletedOption> options);

}  // namespace zorvane::cli
