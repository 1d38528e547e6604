// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The seam between the core and the person it serves.
//
// The desktop program, zorvane-roll and the tests each plug in their own host. The core shows
// message boxes, asks through the script dialogs, writes to output windows, lets pending events
// through and reads the clock only through the current host. The dice come from a separate
// seam, the random source (evaluate/random.h).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "evaluate/text.h"

namespace zorvane {

inline const Text kProgramTitle = u"Zorvane";

// A script's output window: shown without waiting, with a caption and one multi-line text box.
class OutputWindow {
 public:
  virtual ~OutputWindow() = default;
  virtual Text GetText() const = 0;  // the text box's whole text
  virtual void SetText(const Text& text) = 0;
  // Adds `piece` at the end of the text box's text; costs the piece's length, not the text's.
  virtual void AppendText(const Text& piece) = 0;
  virtual void Close() = 0;  // closing twice is harmless
  // False once the person has closed the window with its own controls: text written to it then
  // goes nowhere until OPEN WINDOW of its name opens it again.
  virtual bool StillOpen() const { return true; }
};

class Host {
 public:
  virtual ~Host() = default;

  // A modal message box with an OK button; returns when it is closed.
  virtual void ShowMessage(const Text& text, const Text& title) = 0;

  // Lets pending window events run. Called very often (per die batch, per scanned character,
  // per script line), so it must return at once when nothing is due.
  virtual void Yield() = 0;

  // The time of day: seconds since local midnight, with fraction.
  virtual double SecondsSinceMidnight() = 0;

  // The main window's busy pointer goes back to the default pointer (after a dice failure).
  virtual void ResetBusyPointer() {}
  // The main window's busy pointer, on while a roll or a script run is under way.
  virtual void SetBusyPointer(bool /*busy*/) {}
  // Up from the start to the end of a roll or a script run: the break key stops the roll or the
  // run while it is up. A host whose break key would otherwise end the program (Ctrl-C at a
  // terminal) listens here.
  virtual void RunUnderWay(bool /*underWay*/) {}

  // What scripts ask of a person. Every host answers these itself, or derives from
  // CloseBoxDialogs when it has no person to ask.

  // The number dialog: shows `prompt` with `prefill` in the number box (selected), modally.
  // Returns the number result: the number read from the box after OK, 0 when closed otherwise.
  virtual double AskNumber(const Text& prompt, const Text& prefill) = 0;

  // The pick dialog: `items` in list order, numbered from 1, with item `defaultNumber`
  // selected; `prompt` empty keeps the dialog's own prompt. Returns the pick result: the chosen
  // item's number after OK or a double click, 0 after Cancel, `defaultNumber` when closed
  // otherwise.
  virtual int PickItem(const Text& prompt, const std::vector<Text>& items, int defaultNumber) = 0;

  // The pause dialog, shown without waiting. Closing it in any way clears the paused flag; its
  // Cancel button also raises the break flag.
  virtual void ShowPause() = 0;

  // DISPLAY: the main window's result label and long results box show these texts now.
  virtual void Display(const Text& result, const Text& log) = 0;

  // A new output window with this caption, shown without waiting.
  virtual std::unique_ptr<OutputWindow> OpenOutputWindow(const Text& caption) = 0;

  // OPEN FILE names a file outside the folders a script may write in: may the script `script`
  // (its file name, or "" for a script that is in no file) write the file at `path` (absolute,
  // links resolved, UTF-8 as the file system holds it)? True lets this one file through for
  // the rest of the run; false fails the line as a file that cannot be opened.
  virtual bool AllowScriptWrite(const Text& script, const Text& path) = 0;
};

// The script dialogs of a host with no one to ask: each answers as its close box would, the
// pause dialog closes at once, DISPLAY shows nothing, an output window keeps its text in
// memory, and a script never writes outside its folder.
class CloseBoxDialogs : public Host {
 public:
  double AskNumber(const Text& prompt, const Text& prefill) override;
  int PickItem(const Text& prompt, const std::vector<Text>& items, int defaultNumber) override;
  void ShowPause() override;
  void Display(const Text& result, const Text& log) override;
  std::unique_ptr<OutputWindow> OpenOutputWindow(const Text& caption) override;
  bool AllowScriptWrite(const Text& script, const Text& path) override;
};

// The question a host puts to the person before a script writes outside its folder:
// "pirates.die wants to write /home/kim/.bashrc, outside its own folder."
Text ScriptWriteQuestion(const Text& script, const Text& path);

// Plain flags where event handlers and a running script meet (no locks: a state belongs to one
// thread). The break flag is raised by Esc (or Ctrl-C) and by the pause dialog's Cancel and
// cleared at the start of each run; the paused flag is raised by PAUSE and cleared when the
// pause dialog closes; the script running flag is up while a roll or a run is under way. The
// break held flag is up while a script's BREAK OFF holds a break back until BREAK ON; the roll
// cut flag says that a break stopped a roll before all its dice were rolled. The log cleared
// flag is raised by CLEARLOG, for a host whose DISPLAY shows only what the log gained since the
// last one (it lowers the flag there).
struct ScriptFlags {
  bool breakFlag = false;
  bool breakHeld = false;
  bool rollCut = false;
  bool paused = false;
  bool scriptRunning = false;
  bool logCleared = false;
};

// Serves until a program or test installs its own host: no windows, the real clock.
class QuietHost final : public CloseBoxDialogs {
 public:
  void ShowMessage(const Text&, const Text&) override {}
  void Yield() override {}
  double SecondsSinceMidnight() override;
};

// The local time of day from the system clock, for hosts that use the real clock.
double ClockSecondsSinceMidnight();

// Shows a message box titled with the program's name.
void ShowMessage(const Text& text);

}  // namespace zorvane
