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

// The texts of one roll. A roll never runs inside another, so they are kept between rolls and
// a roll repeated a million times reuses their buffers.
struct RollTexts {
  Text dieValue;
  Text resultText;
  Text results;
  Text caption;
  Text sentence;
};

// UTF-16 units of results buffer kept between rolls: a few pages, as short rolls need.
constexpr std::size_t kKeptResultsCapacity = 1 << 16;

RollTexts& Texts() {
  static RollTexts texts;
  return texts;
}

void TrimInPlace(Text& text) {
  std::size_t e = text.size();
  while (e > 0 && text[e - 1] == u' ') --e;
  text.resize(e);
  std::size_t b = 0;
  while (b < text.size() && text[b] == u' ') ++b;
  text.erase(0, b);
}

}  // namespace

void RollDieValue(RollWindow& window) {
  if (gRolling || RunFlags().scriptRunning) return;
  RollGuard guard;
  const bool addDice = On(CurrentSettings().AddDice);

  window.SetBusyPointer(true);
  RollTexts& texts = Texts();
  Text& dieValue = texts.dieValue;
  dieValue = window.DieValueText();
  TrimInPlace(dieValue);
  if (!dieValue.empty() && dieValue[0] == u'@') {
    dieValue.insert(0, 1, u'=');
    window.SetDieValueText(dieValue);
  }

  bool isScript = false;
  bool broken = false;  // Esc stopped the dice
  double resultNumber = 0;
  Text& resultText = texts.resultText;
  Text& results = texts.results;
  resultText.clear();
  results.clear();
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

  if (FindLower(dieValue, u".die") != kNoPos) {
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
    RunFlags().breakFlag = false;  // an Esc from before this roll does not stop it
    resultNumber = Calc(dieValue, results);
    broken = RunFlags().breakFlag;
  } else {
    if (addDice) window.AddDieValue(dieValue);
    isScript = true;
    // An assignment to "result": the unrecognised statement code, then 'result=...'.
    const ScriptLines lines{Text(1, char16_t{kUnrecognised}) + u"result" + dieValue};
    RunScript(lines, resultText, results);
  }

  window.SelectAllDieValue();

  if (broken) {
    window.SetResultCaption(kBreakMarker);
    window.SetResultsText(kBreakLog);
  } else if (dieValue == kErrorMarker || dieValue == kCalcErrorMarker) {
    window.SetResultCaption(dieValue);
    window.SetResultsText(dieValue);
  } else if (isScript) {
    const bool toWindow = StartsWith(resultText, kToWindow);
    if (toWindow) resultText.erase(0, kToWindow.size());
    window.SetResultCaption(resultText);
    window.SetResultsText(results);
    if (toWindow) window.ShowMessage(resultText);
  } else {
    texts.caption.clear();
    AppendNumberText(texts.caption, resultNumber);
    window.SetResultCaption(texts.caption);
    window.SetResultsText(results);
  }

  Text& sentence = texts.sentence;
  sentence.assign(u" rolls ");
  sentence += window.ResultCaption();
  sentence += u" on ";
  sentence += window.DieValueText();
  window.SetClipboardText(sentence);
  window.SetBusyPointer(false);
  // A trace of millions of dice is not kept for the next roll.
  if (results.capacity() > kKeptResultsCapacity) Text().swap(results);
}

}  // namespace zorvane
