#include "script/roll_request.h"

#include "engine/calc.h"
#include "engine/dice.h"
#include "engine/settings.h"
#include "evaluate/host.h"
#include "evaluate/number.h"
#include "script/script.h"

namespace zorvane {
namespace {

const Text kCurrentScript = u"<current script>";
const Text kToWindow = u"~TOWIN~";

// Raised while a roll is under way, whatever kind: the dice loops and the runner yield to the
// event processing, and a Roll delivered meanwhile must not start a second roll.
bool gRolling = false;

struct RollGuard {
  RollGuard() { gRolling = true; }
  ~RollGuard() { gRolling = false; }
};

}  // namespace

void RollDieValue(RollWindow& window) {
  if (gRolling || RunFlags().scriptRunning) return;
  RollGuard guard;
  const bool addDice = On(CurrentSettings().AddDice);

  window.SetBusyPointer(true);
  Text dieValue = Trim(window.DieValueText());
  if (!dieValue.empty() && dieValue[0] == u'@') {
    dieValue.insert(0, 1, u'=');
    window.SetDieValueText(dieValue);
  }

  bool isScript = false;
  double resultNumber = 0;
  Text resultText;
  Text results;
  auto runEditorScript = [&] {
    isScript = true;
    ScriptLines lines = SplitScriptText(window.ScriptEditorText());
    Text error;
    RunFlags().scriptRunning = true;  // before tokenizing: it yields too
    TokenizeScript(lines, error);
    if (error.empty()) {
      RunScript(lines, resultText, results);
    } else {
      dieValue = error;
    }
    RunFlags().scriptRunning = false;
  };

  if (Contains(Lower(dieValue), u".die")) {
    if (addDice) window.AddDieValue(dieValue);
    runEditorScript();
  } else if (dieValue.empty()) {
    // Nothing to compute: the result is 0 with an empty trace.
  } else if (dieValue == kCurrentScript) {
    runEditorScript();
  } else if (dieValue[0] != u'=') {
    ExpandDice(dieValue);
    if (addDice) window.AddDieValue(dieValue);
    window.SetDieValueText(dieValue);
    resultNumber = Calc(dieValue, results);
  } else {
    if (addDice) window.AddDieValue(dieValue);
    isScript = true;
    // An assignment to "result": the unrecognised statement code, then 'result=...'.
    const ScriptLines lines{Text(1, char16_t{kUnrecognised}) + u"result" + dieValue};
    RunScript(lines, resultText, results);
  }

  window.SelectAllDieValue();

  if (dieValue == kErrorMarker || dieValue == kCalcErrorMarker) {
    window.SetResultCaption(dieValue);
    window.SetResultsText(dieValue);
  } else if (isScript) {
    const bool toWindow = StartsWith(resultText, kToWindow);
    if (toWindow) resultText.erase(0, kToWindow.size());
    window.SetResultCaption(resultText);
    window.SetResultsText(results);
    if (toWindow) window.ShowMessage(resultText);
  } else {
    window.SetResultCaption(NumberText(resultNumber));
    window.SetResultsText(results);
  }

  window.SetClipboardText(u" rolls " + window.ResultCaption() + u" on " + window.DieValueText());
  window.SetBusyPointer(false);
}

}  // namespace zorvane
