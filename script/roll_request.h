// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The roll request: what the Roll button does with the die value box's text.
#pragma once

#include <cstdint>

#include "evaluate/text.h"

namespace zorvane {

// The main window as the roll request sees it.
class RollWindow {
 public:
  virtual ~RollWindow() = default;
  // The box's text as it is now; the reference stays valid until the window's next call.
  virtual const Text& DieValueText() = 0;
  virtual void SetDieValueText(const Text& text) = 0;
  virtual void SelectAllDieValue() = 0;  // selection start 0, length the text's length
  virtual void SetResultCaption(const Text& caption) = 0;
  // A window whose caption is a plain text of its own may hand it out, so that the roll writes
  // a number caption in place; what it holds then is shown as if given to SetResultCaption.
  virtual Text* ResultCaptionBuffer() { return nullptr; }
  virtual const Text& ResultCaption() = 0;
  virtual void SetResultsText(const Text& text) = 0;  // the long results box; CR LF line ends
  // As SetResultsText; a window that keeps the text itself may take its buffer instead of
  // copying it (a trace of millions of dice), leaving `text` with any content.
  virtual void TakeResultsText(Text& text) { SetResultsText(text); }
  virtual void SetClipboardText(const Text& text) = 0;
  // Whether the roll gives the window its clipboard sentence (' rolls 13 on 3d6+2'): the main
  // window's clipboard gets it on every roll; a window that shows it only on request says no
  // when it is not asked for.
  virtual bool WantsClipboardText() { return true; }
  virtual void AddDieValue(const Text& dieValue) = 0;  // the die value list
  virtual Text ScriptEditorText() = 0;
};

// Rolls the die value box's text: a dice expression, a one-line script ("=..." or "@..."), or
// the editor's script (a value containing ".die", or "<current script>"). The host's busy
// pointer is on and the roll counts as under way meanwhile (the break key stops it), and a
// result marked for a message box is shown through the host.
// Does nothing while a roll or a run is under way.
void RollDieValue(RollWindow& window);

// What a window that rolls one die value many times does after each roll of
// RollDieValueAgain: it reads what the roll showed, and changes neither the box, the settings
// nor the die type tables. Returns whether to roll again.
class RollRepeater {
 public:
  virtual ~RollRepeater() = default;
  virtual bool AfterRoll() = 0;
};

// Rolls again what the last roll kept, for a window that rolls one box text many times
// (zorvane-roll's --repeat, and a line of standard input like the one before it), whose host's
// Yield runs no event handler that could change the box, the settings or the die type tables.
// When the box holds the dice expression that RollDieValue kept, under the same die type and
// die type tables, the text is rolled up to `times` times, each roll followed by `after` until
// it says stop. Each roll is the one RollDieValue makes of it (the same calls to the window and
// the host, the same reseed and dice, the same caption, results, sentence and messages); what
// is left out is checking the box, the die type and the tables again before each roll, and,
// for one term of whole standard dice with LongResults off, writing its total into a text
// before the caption. Returns the number of rolls made: 0 when nothing was done, and the
// caller rolls with RollDieValue.
std::uint64_t RollDieValueAgain(RollWindow& window, std::uint64_t times, RollRepeater& after);

}  // namespace zorvane
