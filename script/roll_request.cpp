// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "script/roll_request.h"

#include "engine/calc.h"
#include "engine/definitions.h"
#include "engine/dice.h"
#include "engine/settings.h"
#include "evaluate/host.h"
#include "evaluate/number.h"
#include "script/script.h"
#include "script/state.h"

namespace zorvane {
namespace {

struct RollGuard {
  bool& rolling = CurrentState().rolling;
  RollGuard() { rolling = true; }
  ~RollGuard() { rolling = false; }
};

// Text equality for the short texts compared on every roll, without a library call.
bool SameText(const Text& a, const Text& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

[[gnu::always_inline]] inline void GiveBack(RollTexts& texts) {
  for (Text* text : {&texts.dieValue, &texts.resultText, &texts.results, &texts.caption,
                     &texts.sentence})
    if (text->capacity() > kKeptTextCapacity) Text().swap(*text);
}

// The caption of a roll that gave a number: its canonical text, in place where the window
// hands its caption out.
[[gnu::always_inline]] inline void ShowNumber(RollWindow& window, RollTexts& texts,
                                              double resultNumber) {
  Text* const inPlace = window.ResultCaptionBuffer();
  Text& caption = inPlace ? *inPlace : texts.caption;
  caption.clear();
  AppendNumberText(caption, resultNumber);
  if (!inPlace) window.SetResultCaption(caption);
}

void ShowBreak(RollWindow& window) {
  window.SetResultCaption(kBreakMarker);
  window.SetResultsText(kBreakLog);
}

// The clipboard sentence, built only for a window that wants it.
[[gnu::always_inline]] inline void GiveSentence(RollWindow& window, RollTexts& texts) {
  if (!window.WantsClipboardText()) return;
  Text& sentence = texts.sentence;
  sentence.assign(u" rolls ");
  sentence += window.ResultCaption();
  sentence += u" on ";
  sentence += window.DieValueText();
  window.SetClipboardText(sentence);
}

// Whether the box holds the kept dice expression, read under the die type and the die type
// tables in force now.
[[gnu::always_inline]] inline bool KeptFits(RollWindow& window, const RollTexts::Kept& kept,
                                            const Settings& settings) {
  return kept.valid && SameText(window.DieValueText(), kept.dieValue) &&
         SameText(settings.DieType, kept.dieType) && SameDieTables(CurrentDieTables(), kept.tables);
}

// A roll of the dice expression that the box holds as the last roll kept it, under the die type
// and the die type tables it was read with (KeptFits): it is calculated with the dice plan kept
// for it, or, kWholeTerm, from `term` (KeptWholeTerm of that plan, with LongResults off) alone,
// whose total is the text the plan would leave. Such a term cannot fail and fills no text
// beyond a caption, so nothing of the roll texts is given back after it.
template <bool kWholeTerm>
void RollKept(RollWindow& window, RollTexts& texts, const TermReading* term) {
  RollGuard guard;
  Host& host = CurrentHost();
  host.SetBusyPointer(true);
  host.RunUnderWay(true);
  texts.resultText.clear();
  texts.results.clear();
  RollTexts::Kept& kept = texts.kept;
  if (On(CurrentSettings().AddDice)) window.AddDieValue(kept.dieValue);
  ScriptFlags& flags = RunFlags();
  flags.breakFlag = false;  // an Esc from before this roll does not stop it
  Text& dieValue = texts.dieValue;
  bool failed = false;
  double resultNumber = 0;
  if constexpr (kWholeTerm) {
    resultNumber = CalcWholeTerm(*term);
  } else {
    resultNumber = CalcPlanned(kept.plan, kept.dieValue, dieValue, texts.results);
    failed = dieValue == kErrorMarker || dieValue == kCalcErrorMarker;
  }
  const bool broken = flags.breakFlag;  // Esc stopped the dice
  window.SelectAllDieValue();
  if (broken) {
    ShowBreak(window);
  } else if (failed) {
    window.SetResultCaption(dieValue);
    window.SetResultsText(dieValue);
  } else {
    ShowNumber(window, texts, resultNumber);
    window.TakeResultsText(texts.results);
  }
  GiveSentence(window, texts);
  if constexpr (!kWholeTerm) GiveBack(texts);
  host.RunUnderWay(false);
  host.SetBusyPointer(false);
}

// RollDieValueAgain once its checks have passed.
[[gnu::noinline]] std::uint64_t RollKeptAgain(RollWindow& window, RollTexts& texts,
                                              std::uint64_t times, RollRepeater& after) {
  // Nothing in a roll of a kept dice expression changes the box, the settings or the die type
  // tables, and neither may the window, the host's Yield or `after` (see the declaration), so
  // what was checked holds for every roll. Which plan is kept may change (a failed term drops
  // it), so a term read from the plan is taken only where nothing can fail.
  const TermReading* const term =
      On(CurrentSettings().LongResults) ? nullptr : KeptWholeTerm(texts.kept.plan);
  std::uint64_t rolled = 0;
  bool goOn = true;
  while (goOn && rolled < times) {
    if (term != nullptr) {
      RollKept<true>(window, texts, term);
    } else {
      RollKept<false>(window, texts, nullptr);
    }
    ++rolled;
    goOn = after.AfterRoll();
  }
  GiveBack(texts);  // the results the window handed over at the first roll, if any
  return rolled;
}

}  // namespace

std::uint64_t RollDieValueAgain(RollWindow& window, std::uint64_t times, RollRepeater& after) {
  State& state = CurrentState();
  if (times == 0 || state.rolling || RunFlags().scriptRunning) return 0;
  RollTexts& texts = state.rollTexts;
  if (!KeptFits(window, texts.kept, CurrentSettings())) return 0;
  return RollKeptAgain(window, texts, times, after);
}

void RollDieValue(RollWindow& window) {
  if (CurrentState().rolling || RunFlags().scriptRunning) return;
  RollTexts& texts = CurrentState().rollTexts;
  RollTexts::Kept& kept = texts.kept;
  const Settings& settings = CurrentSettings();
  if (KeptFits(window, kept, settings)) {
    RollKept<false>(window, texts, nullptr);
    return;
  }
  RollGuard guard;
  const bool addDice = On(settings.AddDice);

  Host& host = CurrentHost();
  host.SetBusyPointer(true);
  host.RunUnderWay(true);
  Text& dieValue = texts.dieValue;
  bool isScript = false;
  bool broken = false;  // Esc stopped the dice
  double resultNumber = 0;
  Text& resultText = texts.resultText;
  Text& results = texts.results;
  resultText.clear();
  results.clear();
  // A box whose text is what its expansion leaves is calculated with the dice plan made for it
  // from here on (RollKept); its first roll makes that plan.
  auto rollDice = [&](bool keptText) {
    RunFlags().breakFlag = false;  // an Esc from before this roll does not stop it
    resultNumber = keptText ? CalcPlanned(kept.plan, kept.dieValue, dieValue, results)
                            : Calc(dieValue, results);
    broken = RunFlags().breakFlag;
  };

  kept.valid = false;
  dieValue = window.DieValueText();
  TrimInPlace(dieValue);
  if (!dieValue.empty() && dieValue[0] == u'@') {
    dieValue.insert(0, 1, u'=');
    window.SetDieValueText(dieValue);
  }
  auto runEditorScript = [&] {
    isScript = true;
    ScriptLines lines = SplitScriptText(window.ScriptEditorText());
    Text error;
    RunFlags().scriptRunning = true;  // before tokenizing: it yields too
    CurrentState().scriptFailureLine = 0;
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
  } else if (dieValue == kCurrentScriptName) {
    runEditorScript();
  } else if (dieValue[0] != u'=') {
    ExpandDice(dieValue);
    if (addDice) window.AddDieValue(dieValue);
    // A box that holds the text already keeps it (a repeated roll changes nothing).
    const bool same = dieValue == window.DieValueText();
    if (!same) {
      window.SetDieValueText(dieValue);
    } else {
      kept.dieValue = dieValue;
      kept.dieType = settings.DieType;
      kept.tables = CurrentDieTables();
      kept.plan = 0;
      kept.valid = true;
    }
    rollDice(same);
  } else {
    if (addDice) window.AddDieValue(dieValue);
    isScript = true;
    // An assignment to "result": the unrecognised statement code, then 'result=...'.
    const ScriptLines lines{Text(1, char16_t{kUnrecognised}) + u"result" + dieValue};
    RunScript(lines, resultText, results);
    // Its one line is no line of the editor's script.
    CurrentState().scriptFailureLine = 0;
  }

  window.SelectAllDieValue();

  if (broken) {
    ShowBreak(window);
  } else if (dieValue == kErrorMarker || dieValue == kCalcErrorMarker) {
    window.SetResultCaption(dieValue);
    window.SetResultsText(dieValue);
  } else if (isScript) {
    const bool toWindow = StartsWith(resultText, kToWindowMarker);
    if (toWindow) resultText.erase(0, kToWindowMarker.size());
    window.SetResultCaption(resultText);
    window.TakeResultsText(results);
    if (toWindow) ShowMessage(resultText);
  } else {
    ShowNumber(window, texts, resultNumber);
    window.TakeResultsText(results);
  }

  GiveSentence(window, texts);
  GiveBack(texts);
  host.RunUnderWay(false);
  host.SetBusyPointer(false);
}

}  // namespace zorvane
