// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The host of the command line. Message boxes and the script dialogs talk to the person on
// standard error and read the answers from standard input; output windows print to standard
// output; Ctrl-C is the break key. The clock and the generator are the process's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/terminal_output.h"
#include "evaluate/host.h"

namespace zorvane {

// One line of standard input without its LF (and without a CR before it).
enum class InputLine {
  Read,         // `line` holds the line; the last line of the input may lack its LF
  End,          // end of input, or a read error
  Interrupted,  // Ctrl-C while a run was under way: the read gave up at once
};
// Before it waits for input that is not at hand yet, `output` (when not null) is flushed, so
// that whoever writes the input has seen every answer so far; input that is already there (a
// file, a fast pipe) is read without a flush, and the output keeps its large chunks.
InputLine ReadInputLine(std::string& line, StandardOutput* output);
// The same, the line seen in the reader's own buffer until the next read.
InputLine ReadInputLine(std::string_view& line, StandardOutput* output);

// A seed from std::random_device and the clock, for a generator that is not seeded by hand.
std::uint64_t EntropySeed();

class TerminalHost final : public Host {
 public:
  // With a fixed clock the time of day reads 0, so that the reseed of every Calc is the same on
  // every run: a seeded generator then gives the same dice for the same input.
  explicit TerminalHost(bool fixedClock) : fixedClock_(fixedClock) {}

  // The results buffer that the output windows print into, and that is flushed before anything
  // goes to standard error or standard input is read. May be null. Once a write of it has
  // failed, every Yield raises the break flag, so that a running script stops.
  void SetOutput(StandardOutput* output) { output_ = output; }

  // Makes Ctrl-C the break key. While a roll or a run is under way (see RunUnderWay) the first
  // Ctrl-C raises the break flag at the next Yield and puts the default action back, so a
  // second Ctrl-C ends the program; otherwise Ctrl-C ends it at once. Does nothing when SIGINT
  // is ignored (a background job).
  static void InstallInterruptHandler();
  // Whether a Ctrl-C came during the last roll or run after its last Yield, too late to break
  // it; asking clears it. A caller that rolls again and again stops there, as a break stops it.
  static bool TakeLateInterrupt();

  // The text in UTF-8 with its carriage returns as line breaks, and one line end after it. The
  // title is not shown: a terminal has no caption.
  void ShowMessage(const Text& text, const Text& title) override;

  // No window events to let through; copies a pending Ctrl-C into the break flag.
  void Yield() override;
  // A terminal has no pointer; a roll or a run under way makes Ctrl-C break it instead of
  // ending the program. A Ctrl-C that no Yield took before the end is kept for
  // TakeLateInterrupt.
  void RunUnderWay(bool underWay) override;

  double SecondsSinceMidnight() override;

  // "prompt (now 5): " on standard error, one line read: the number read from it as the
  // number box is read (an empty line, or no number, gives 0); end of input or Ctrl-C answer
  // as the close box (0).
  double AskNumber(const Text& prompt, const Text& prefill) override;
  // The items in the pick dialog's order (sorted alphabetically without regard to case, equal
  // texts in list order), each with its row number from 1; the person types a row number and
  // the item's own number is returned. "0" or "c" is Cancel (0); an empty line, end of input
  // or Ctrl-C close the dialog (the default number); anything else asks again.
  int PickItem(const Text& prompt, const std::vector<Text>& items, int defaultNumber) override;
  // Waits for a line: Enter or end of input continue, "c" is Cancel (the break flag), Ctrl-C
  // too. The paused flag is lowered in every case.
  void ShowPause() override;
  // The log, then "[Display] " and the result, on standard error.
  void Display(const Text& result, const Text& log) override;
  // Each piece of text that the script adds comes out on standard output at once, every line
  // of it tagged with the caption: "[Output Window  1: stats] HP: 12".
  std::unique_ptr<OutputWindow> OpenOutputWindow(const Text& caption) override;
  // No one to ask: a file outside the script's folder and the --allow-write folders is
  // refused, with a line on standard error that names it.
  bool AllowScriptWrite(const Text& script, const Text& path) override;

 private:
  void FlushOutput();
  void Ask(const std::string& text);  // to standard error, after the results so far

  bool fixedClock_;
  StandardOutput* output_ = nullptr;
};

}  // namespace zorvane
