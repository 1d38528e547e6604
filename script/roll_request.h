// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The roll request: what the Roll button does with the die value box's text.
#pragma once

#include "evaluate/text.h"
#include "script/state.h"

namespace zorvane {

// The main window as the roll request sees it: the box it reads and writes, the die value list,
// the script editor, and where the outcome is shown.
class RollWindow {
 public:
  virtual ~RollWindow() = default;
  // The box's text as it is now; the reference stays valid until the window's next call.
  virtual const Text& DieValueText() = 0;
  virtual void SetDieValueText(const Text& text) = 0;
  virtual void AddDieValue(const Text& dieValue) = 0;  // the die value list
  virtual Text ScriptEditorText() = 0;
  // Whether the outcome is to carry the clipboard sentence: the main window's clipboard gets it
  // on every roll; a window that shows it only on request says no when it is not asked for.
  virtual bool WantsSentence() { return true; }
  // Shows what the roll gave, in this order: the box's whole text selected, the caption in the
  // result label, the results in the long results box, a message box with the caption when
  // `outcome.message` says so (through the host's ShowMessage, waiting until it is closed), and
  // the sentence, when there is one, on the clipboard. The texts are the roll's own buffers,
  // kept for the next roll.
  virtual void ShowOutcome(const RollOutcome& outcome) = 0;
};

// What a die value box's text is rolled as. Trims `dieValue` in place and writes the "=" that a
// dice function call is run with ("@best(3,4d6)", "2*@best(3,4d6)"); a dice expression is left
// unexpanded.
DieValueKind ReadDieValueKind(Text& dieValue);

// Rolls the die value box's text: a dice expression, a one-line script ("=..." or "@..."), or
// the editor's script (a value containing ".die", or "<current script>"). The host's busy
// pointer is on and the roll counts as under way meanwhile (the break key stops it), and the
// window shows the outcome before both go off. A box that holds the text the last roll read
// is rolled from the plan that roll kept (RollPlan), when it still holds; a window that rolls
// one value many times (zorvane-roll's --repeat) just calls this again.
// Does nothing while a roll or a run is under way.
void RollDieValue(RollWindow& window);

}  // namespace zorvane
