// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The roll> prompt at a terminal: line editing and a history kept between runs, through
// libedit's readline interface.
#pragma once

#include <string>

namespace zorvane::cli {

class LineEditor {
 public:
  // Whether libedit can be loaded; without it there is no line editing (plain lines are read).
  static bool Available();

  // `historyPath`: the history file, read now and rewritten after each new line; its folder is
  // created when the first line is kept. Empty: a history for this run only.
  explicit LineEditor(std::string historyPath);
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // One line typed after `prompt` (the prompt and the editing go to standard error), without
  // its line end. False at the end of input.
  bool Read(const char* prompt, std::string& line);

 private:
  void Keep(const std::string& line);

  std::string historyPath_;
  std::string last_;       // the newest history entry: a line typed again is not kept twice
  bool reported_ = false;  // a history file that cannot be written is reported once
};

// $XDG_STATE_HOME/zorvane/history, or ~/.local/state/zorvane/history.
std::string HistoryFilePath();

}  // namespace zorvane::cli
