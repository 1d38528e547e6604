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

namespace zorvane {
namespace {

// A roll under way, from the busy pointer's going on to its going off.
class RollUnderWay {
 public:
  RollUnderWay() : rolling_(CurrentState().rolling), host_(CurrentHost()) {
    rolling_ = true;
    host_.SetBusyPointer(true);
    host_.RunUnderWay(true);
  }
  ~RollUnderWay() {
    host_.RunUnderWay(false);
    host_.SetBusyPointer(false);
    rolling_ = false;
  }
  RollUnderWay(const RollUnderWay&) = delete;
  RollUnderWay& operator=(const RollUnderWay&) = delete;

 private:
  bool& rolling_;
  Host& host_;
};

// Equality of two texts, lengths first, since std::u16string's == compares the characters
// first: 22 of 724 instructions a roll, "1e6 rolls of 4d6 in one process, long results off".
bool SameText(const Text& a, const Text& b) {
  const std::size_t n = a.size();
  if (b.size() != n) return false;
  const char16_t* const p = a.data();
  const char16_t* const q = b.data();
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != q[i]) return false;
  return true;
}

// Whether the kept plan is what reading `boxText` now would give: the same text, and for a dice
// expression the die type tables that its expansion and its term read, the die type when its
// expansion met a bare "d", and the LongResults that chose how it rolls. Whether its dice plan
// is still the one the engine keeps (a script's dice in between replace it) is the engine's own
// check, where the dice are rolled (CalcPlanned).
bool RollPlanHolds(const RollPlan& plan, const Text& boxText) {
  if (!plan.kept || !SameText(boxText, plan.boxText)) return false;
  if (plan.kind != DieValueKind::DiceExpression) return true;
  const Settings& settings = CurrentSettings();
  return On(settings.LongResults) == plan.longResults &&
         (!plan.readsDieType || SameText(settings.DieType, plan.dieType)) &&
         SameDieTables(CurrentDieTables(), plan.tables);
}

// Reads the box's text into the plan: trims it, puts "=" before a dice function call, finds its
// kind and expands a dice expression's bare "d".
// Not inline: a roll from a kept plan then keeps its registers for itself, 28 of 724
// instructions a roll, "1e6 rolls of 4d6 in one process, long results off".
[[gnu::noinline]] void ReadPlan(const Text& boxText, RollPlan& plan) {
  plan.kept = false;  // until the whole reading is made
  plan.boxText = boxText;
  Text& dieValue = plan.dieValue;
  dieValue = boxText;
  plan.wholeTerm = false;
  plan.dice = 0;
  plan.kind = ReadDieValueKind(dieValue);
  // The reading wrote the "=" of a dice function call in front of the trimmed text.
  const bool call = plan.kind == DieValueKind::OneLineScript &&
                    dieValue.size() > TrimView(TextView(boxText)).size();
  if (plan.kind == DieValueKind::DiceExpression) {
    plan.readsDieType = ExpandDice(dieValue);
    const Settings& settings = CurrentSettings();
    plan.dieType = settings.DieType;
    plan.tables = CurrentDieTables();
    plan.longResults = On(settings.LongResults);
    plan.wholeTerm = !plan.longResults && ReadWholeStandardTerm(dieValue, plan.term);
  }
  plan.rewritesBox = call || (plan.kind == DieValueKind::DiceExpression && dieValue != boxText);
}

// The calls to the window that a read die value makes, in their order: a call's "=" written
// into the box, the value added to the die value list (with AddDice on), an expanded dice
// expression written into the box.
void ShowReading(RollWindow& window, const RollPlan& plan) {
  const bool rewrite = plan.rewritesBox;
  const bool dice = plan.kind == DieValueKind::DiceExpression;
  if (rewrite && !dice) window.SetDieValueText(plan.dieValue);
  if (On(CurrentSettings().AddDice) && plan.kind != DieValueKind::Empty &&
      plan.kind != DieValueKind::CurrentScript)
    window.AddDieValue(plan.dieValue);
  if (rewrite && dice) window.SetDieValueText(plan.dieValue);
}

// A script's result text that begins with "~TOWIN~" is shown in a message box as well.
void TakeToWindowMarker(RollOutcome& outcome) {
  if (!StartsWith(outcome.caption, kToWindowMarker)) return;
  outcome.caption.erase(0, kToWindowMarker.size());
  outcome.message = true;
}

// Runs the script in the editor: its result text becomes the caption; a script that cannot be
// tokenized leaves its error text in `failure`.
void RunEditorScript(RollWindow& window, Text& failure, RollOutcome& outcome) {
  ScriptLines lines = SplitScriptText(window.ScriptEditorText());
  Text error;
  RunFlags().scriptRunning = true;  // before tokenizing: it yields too
  // Lowered before the script is read, not when its run starts: an Esc typed while a long
  // script is read stops it.
  RunFlags().breakFlag = false;
  CurrentState().scriptFailureLine = 0;
  TokenizeScript(lines, error);
  if (error.empty()) {
    RunScript(lines, outcome.caption, outcome.results, EarlierBreak::Stands);
    TakeToWindowMarker(outcome);
  } else {
    failure = error;
  }
  RunFlags().scriptRunning = false;
}

// What running a read die value left: the die value as the run leaves it (a dice expression's
// value as its calculation leaves it, "<calc error>" when that failed; a script's tokenizer
// error), and whether the break key stopped a dice expression's dice (a script reports its own
// break).
struct RunEnd {
  const Text& dieValue;
  bool failed = false;  // the die value is "<error>" or "<calc error>"
  bool broken = false;
};

bool IsFailure(const Text& dieValue) {
  return dieValue == kErrorMarker || dieValue == kCalcErrorMarker;
}

// Computes the read die value into the outcome: a number's canonical text or a script's result
// text into the caption, the trace into the results. `scratch` holds a tokenizer's error.
RunEnd RunPlan(RollWindow& window, RollPlan& plan, Text& scratch, RollOutcome& outcome) {
  switch (plan.kind) {
    case DieValueKind::ScriptFile:
    case DieValueKind::CurrentScript:
      scratch.clear();
      RunEditorScript(window, scratch, outcome);
      return {scratch.empty() ? plan.dieValue : scratch, IsFailure(scratch)};
    case DieValueKind::Empty:
      outcome.caption.push_back(u'0');  // nothing to compute: 0 with an empty trace
      break;
    case DieValueKind::DiceExpression: {
      ScriptFlags& flags = RunFlags();
      flags.breakFlag = false;  // an Esc from before this roll does not stop it
      if (plan.wholeTerm) {     // it cannot fail
        Reseed();
        outcome.number = RollReadTerm(plan.term);
        AppendNumberText(outcome.caption, outcome.number);
        return {outcome.caption, false, flags.breakFlag};
      }
      outcome.number = CalcPlanned(plan.dice, plan.dieValue, outcome.caption, outcome.results);
      return {outcome.caption, !flags.breakFlag && IsFailure(outcome.caption), flags.breakFlag};
    }
    case DieValueKind::OneLineScript: {
      // An assignment to "result": the unrecognised statement code, then 'result=...'.
      const ScriptLines lines{Text(1, char16_t{kUnrecognised}) + u"result" + plan.dieValue};
      RunScript(lines, outcome.caption, outcome.results);
      TakeToWindowMarker(outcome);
      // Its one line is no line of the editor's script.
      CurrentState().scriptFailureLine = 0;
      break;
    }
  }
  return {plan.dieValue};
}

// A break or a failure replaces what the run showed: the break marker and the break's line, or
// the failure marker in the caption and the results alike. Then the clipboard sentence, from
// the caption and the box's text as it is now.
void FinishOutcome(RollWindow& window, const RunEnd& end, RollOutcome& outcome) {
  const Text& dieValue = end.dieValue;
  outcome.broken = end.broken;
  outcome.failed = end.failed;
  if (outcome.broken) {
    outcome.caption = kBreakMarker;
    outcome.results = kBreakLog;
    outcome.message = false;
  } else if (outcome.failed) {
    outcome.results = dieValue;
    outcome.caption = outcome.results;
    outcome.message = false;
  }
  if (!window.WantsSentence()) return;
  outcome.sentence.assign(u" rolls ");
  outcome.sentence += outcome.caption;
  outcome.sentence += u" on ";
  outcome.sentence += window.DieValueText();
}

// The texts of a roll are kept for the next one, but not at the size a long trace gave them.
void GiveBack(RollTexts& texts) {
  RollOutcome& outcome = texts.outcome;
  for (Text* text : {&texts.scratch, &outcome.caption, &outcome.results, &outcome.sentence})
    if (text->capacity() > kKeptTextCapacity) Text().swap(*text);
}

}  // namespace

DieValueKind ReadDieValueKind(Text& dieValue) {
  TrimInPlace(dieValue);
  // A dice function call is run as a one-line script, also one written after an operator
  // (2*@best(1,2d20)): the dice expression path has no function calls and would read the call
  // as a number.
  const bool call = !dieValue.empty() &&
                    (dieValue[0] == u'@' ||
                     (dieValue[0] != u'=' && Contains(dieValue, u'@') &&
                      FindLower(dieValue, u".die") == kNoPos && dieValue != kCurrentScriptName));
  if (call) dieValue.insert(0, 1, u'=');
  if (FindLower(dieValue, u".die") != kNoPos) return DieValueKind::ScriptFile;
  if (dieValue.empty()) return DieValueKind::Empty;
  if (dieValue == kCurrentScriptName) return DieValueKind::CurrentScript;
  if (dieValue[0] != u'=') return DieValueKind::DiceExpression;
  return DieValueKind::OneLineScript;
}

void RollDieValue(RollWindow& window) {
  State& state = CurrentState();
  if (state.rolling || RunFlags().scriptRunning) return;
  RollUnderWay underWay;
  RollTexts& texts = state.rollTexts;
  RollPlan& plan = texts.plan;
  const Text& boxText = window.DieValueText();
  if (!RollPlanHolds(plan, boxText)) ReadPlan(boxText, plan);
  ShowReading(window, plan);
  plan.kept = !plan.rewritesBox;  // a box written anew is read again at the next roll
  RollOutcome& outcome = texts.outcome;
  outcome.number = 0;
  outcome.caption.clear();
  outcome.results.clear();
  outcome.sentence.clear();
  outcome.message = false;
  FinishOutcome(window, RunPlan(window, plan, texts.scratch, outcome), outcome);
  window.ShowOutcome(outcome);
  // A whole term writes only short texts (a number, no trace) into the buffers the roll before
  // left short: 17 of 724 instructions a roll, "1e6 rolls of 4d6 in one process, long results
  // off".
  if (!plan.wholeTerm) GiveBack(texts);
}

}  // namespace zorvane
