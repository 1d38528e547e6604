// The roll request: what the Roll button does with the die value box's text.
#pragma once

#include "evaluate/text.h"

namespace zorvane {

// The main window as the roll request sees it.
class RollWindow {
 public:
  virtual ~RollWindow() = default;
  virtual Text DieValueText() = 0;
  virtual void SetDieValueText(const Text& text) = 0;
  virtual void SelectAllDieValue() = 0;  // selection start 0, length the text's length
  virtual void SetResultCaption(const Text& caption) = 0;
  virtual Text ResultCaption() = 0;
  virtual void SetResultsText(const Text& text) = 0;  // the long results box; CR LF line ends
  virtual void SetClipboardText(const Text& text) = 0;
  virtual void AddDieValue(const Text& dieValue) = 0;  // the die value list
  virtual Text ScriptEditorText() = 0;
};

// Rolls the die value box's text: a dice expression, a one-line script ("=..." or "@..."), or
// the editor's script (a value containing ".die", or "<current script>"). The host's busy
// pointer is on meanwhile, and a result marked for a message box is shown through the host.
// Does nothing while a roll or a run is under way.
void RollDieValue(RollWindow& window);

}  // namespace zorvane
