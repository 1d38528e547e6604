// The one seam between the core and the platform it runs on.
//
// The desktop program, zorvane-roll and the tests each plug in their own host. The core shows
// message boxes, lets pending events through, reads the clock and draws uniform numbers only
// through the current host.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "evaluate/generator.h"
#include "evaluate/text.h"

namespace zorvane {

inline const Text kProgramTitle = u"Zorvane";

// A script's output window: shown without waiting, with a caption and one multi-line text box.
class OutputWindow {
 public:
  virtual ~OutputWindow() = default;
  virtual Text GetText() const = 0;   // the text box's whole text
  virtual void SetText(const Text& text) = 0;
  // Adds `piece` at the end of the text box's text; costs the piece's length, not the text's.
  virtual void AppendText(const Text& piece) = 0;
  virtual void Close() = 0;           // closing twice is harmless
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

  // Reseeds the generator from the time of day. Hosts mix the value into the generator's running
  // state; they never restart a sequence.
  virtual void Reseed(float timeOfDay) = 0;

  // Fills `out` with `n` uniform single-precision values, each with 0 <= u < 1, in drawing
  // order. Every die consumes exactly one value.
  virtual void DrawUniform(float* out, std::size_t n) = 0;

  // A host whose DrawUniform is exactly its generator's Fill may hand the generator out, so
  // that big rolls draw from it in their own loop: the same values in the same order. Hosts
  // that choose or count their values keep the default.
  virtual Generator* DiceGenerator() { return nullptr; }

  // The main window's busy pointer goes back to the default pointer (after a dice failure).
  virtual void ResetBusyPointer() {}
  // The main window's busy pointer while a script runs.
  virtual void SetBusyPointer(bool /*busy*/) {}

  // What scripts ask of a person. Each default answers as the dialog's close box would.

  // The number dialog: shows `prompt` with `prefill` in the number box (selected), modally.
  // Returns the number result: the number read from the box after OK, 0 when closed otherwise.
  virtual double AskNumber(const Text& prompt, const Text& prefill);

  // The pick dialog: `items` in list order, numbered from 1, with item `defaultNumber`
  // selected; `prompt` empty keeps the dialog's own prompt. Returns the pick result: the chosen
  // item's number after OK or a double click, 0 after Cancel, `defaultNumber` when closed
  // otherwise.
  virtual int PickItem(const Text& prompt, const std::vector<Text>& items, int defaultNumber);

  // The pause dialog, shown without waiting. Closing it in any way clears the paused flag; its
  // Cancel button also raises the break flag. The default closes it at once.
  virtual void ShowPause();

  // DISPLAY: the main window's result label and long results box show these texts now.
  virtual void Display(const Text& /*result*/, const Text& /*log*/) {}

  // A new output window with this caption, shown without waiting. The default keeps its text
  // in memory and shows nothing.
  virtual std::unique_ptr<OutputWindow> OpenOutputWindow(const Text& caption);
};

// Plain flags where event handlers and a running script meet (no locks: a state belongs to one
// thread). The break flag is raised by Esc (or Ctrl-C) and by the pause dialog's Cancel and
// cleared at the start of each run; the paused flag is raised by PAUSE and cleared when the
// pause dialog closes; the script running flag is up while a roll or a run is under way. The
// break held flag is up while a script's BREAK OFF holds a break back until BREAK ON; the roll
// cut flag says that a break stopped a roll before all its dice were rolled.
struct ScriptFlags {
  bool breakFlag = false;
  bool breakHeld = false;
  bool rollCut = false;
  bool paused = false;
  bool scriptRunning = false;
};

// Serves until a program or test installs its own host: no windows, a time-seeded generator.
class QuietHost final : public Host {
 public:
  QuietHost();
  void ShowMessage(const Text&, const Text&) override {}
  void Yield() override {}
  double SecondsSinceMidnight() override;
  void Reseed(float timeOfDay) override { generator_.Mix(timeOfDay); }
  void DrawUniform(float* out, std::size_t n) override { generator_.Fill(out, n); }
  Generator* DiceGenerator() override { return &generator_; }

 private:
  Generator generator_;
};

// The local time of day from the system clock, for hosts that use the real clock.
double ClockSecondsSinceMidnight();

// Shows a message box titled with the program's name.
void ShowMessage(const Text& text);

}  // namespace zorvane
