/*
 * Turns a typed die value into a result in two steps that share one RollOutcome. PrepareDieValue
 * must come first: it sets the kind and the expanded text that RollPrepared reads. RollPrepared
 * leaves that text alone, so it can be repeated.
 */
#include "app/roll.h"

#include "engine/calc.h"
#include "engine/dice.h"
#include "evaluate/number.h"

namespace zorvane::cli {
namespace {

inline const Text kCurrentScript = u"<current script>";

void TrimInto(TextView typed, Text& out) {
  std::size_t b = 0, e = typed.size();
  while (b < e && typed[b] == u' ') ++b;
  while (e > b && typed[e - 1] == u' ') --e;
  out.assign(typed.substr(b, e - b));
}

}  // namespace

void PrepareDieValue(TextView typed, RollOutcome& outcome) {
  Text& dieValue = outcome.dieValue;
  TrimInto(typed, dieValue);
  if (!dieValue.empty() && dieValue.front() == u'@') dieValue.insert(dieValue.begin(), u'=');

  // The first test that holds decides.
  if (FindLower(dieValue, u".die") != kNoPos) {
    outcome.kind = RollOutcome::Kind::Script;
  } else if (dieValue.empty()) {
    // This test must precede the next one, whose front() needs a non-empty text.
    outcome.kind = RollOutcome::Kind::Empty;
  } else if (dieValue == kCurrentScript || dieValue.front() == u'=') {
    outcome.kind = RollOutcome::Kind::Script;
  } else {
    outcome.kind = RollOutcome::Kind::Number;
    ExpandDice(dieValue);
  }
}

void RollPrepared(RollOutcome& outcome) {
  outcome.result.clear();
  outcome.results.clear();
  switch (outcome.kind) {
    case RollOutcome::Kind::Script:
      return;
    case RollOutcome::Kind::Empty:
      outcome.result.push_back(u'0');
      return;
    case RollOutcome::Kind::Number:
    // A failed roll leaves this kind behind; the next call computes again and may set Number.
    case RollOutcome::Kind::Failure:
      break;
  }
  // Calc rewrites its text; the die value box keeps the expanded die value.
  Text& expression = outcome.result;
  expression.assign(outcome.dieValue);
  const double value = Calc(expression, outcome.results);
  // Calc reports failure through the text it rewrites, so the value is used only when neither
  // marker is there.
  if (expression == kCalcErrorMarker || expression == kErrorMarker) {
    outcome.kind = RollOutcome::Kind::Failure;
    outcome.results.assign(expression);
  } else {
    outcome.kind = RollOutcome::Kind::Number;
    expression.clear();
    AppendNumberText(expression, value);
  }
}

}  // namespace zorvane::cli
