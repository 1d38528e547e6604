// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// A roller's whole state, in the manner of an interpreter state: the evaluator's, the engine's
// and the script runner's parts in one object, and the scoped guard that installs it.
//
// A program, a test or a worker thread makes a State and installs it with a StateScope on its
// own thread; the core then reads and changes only that object.
#pragma once

#include <cstdint>

#include "engine/dice_plan.h"
#include "evaluate/text.h"
#include "script/write_rules.h"
#include "settings/state.h"

namespace zorvane {

// What kind of die value the roll request finds in the die value box; the first that fits:
// a name containing ".die", no text, "<current script>", no leading "=", the rest.
enum class DieValueKind { ScriptFile, Empty, CurrentScript, DiceExpression, OneLineScript };

// A die value read once from the box, kept for the next roll: a box that holds the same text
// again, under the same die type tables (and die type, where a bare "d" read it), is rolled
// from it without reading it again (RollPlanHolds in script/roll_request.cpp is the one check).
struct RollPlan {
  bool kept = false;  // the plan holds for a box that holds boxText
  DieValueKind kind = DieValueKind::Empty;
  Text boxText;               // the box's text as read
  Text dieValue;              // trimmed, "=" put before a dice function call, bare "d" expanded
  bool rewritesBox = false;   // dieValue is written into the box (never so for a kept plan)
  Text dieType;               // what ExpandDice read: the die type and die type tables
  bool readsDieType = false;  // ExpandDice met a bare "d": the reading depends on dieType
  DieTables tables;
  bool longResults = false;  // LongResults as it was read under
  // A dice expression that is one term of whole standard dice, rolled with LongResults off,
  // is rolled from its reading alone (ReadWholeStandardTerm); any other from its dice plan.
  bool wholeTerm = false;
  TermReading term;
  std::uint64_t dice = 0;  // the dice plan (CalcPlanned), 0 for none
};

// What a roll showed, for the window to present (RollWindow::ShowOutcome).
struct RollOutcome {
  double number = 0;     // a dice expression's value; 0 for the other kinds
  Text caption;          // the result label: the number's canonical text, a script's result
                         // text, a failure marker or the break marker
  Text results;          // the long results box, CR LF line ends
  Text sentence;         // the clipboard sentence (' rolls 13 on 3d6+2'); empty when not wanted
  bool message = false;  // a script's result marked for a message box: shown in one as well
  bool failed = false;   // the die value failed: the caption is "<error>" or "<calc error>"
  bool broken = false;   // the break key stopped the roll
};

// What the roll request keeps between rolls. A roll never runs inside another, so a roll
// repeated a million times reuses these buffers.
struct RollTexts {
  RollPlan plan;
  Text scratch;  // what the tokenizer says of a script it cannot read
  RollOutcome outcome;
};

class LineWatch;

struct State final : SettingsState {
  // Raised while a roll is under way, whatever kind: the dice loops and the runner yield to the
  // event processing, and a Roll delivered meanwhile must not start a second roll.
  bool rolling = false;
  RollTexts rollTexts;
  // Assignment lines of a script run from their compiled form where it is proven to give what
  // the text path gives; off, every line takes the text path (the tests compare the two).
  bool compileLines = true;
  std::uint64_t compiledPasses = 0;  // lines run from their compiled form, over every run
  std::uint64_t compiledLoops = 0;   // FOR lines among them, counted here instead
  std::uint64_t compiledPrints = 0;  // PRINT and PRINTNL lines among them, counted here instead
  // Where the script in the editor may write; the front end keeps it up to date.
  ScriptWriteRules scriptWrites;
  // Sees every statement line of a script run before it runs (the script workbench's
  // breakpoints and steps); null runs a script without a look at its lines.
  LineWatch* lineWatch = nullptr;
  // 1-based line of the script where the last run of a script failed (a statement's failure or
  // a GOTO without its label); 0 when it ended without a failure.
  std::int32_t scriptFailureLine = 0;

  // Everything back to a fresh state's values; the installed host and random source stay.
  void Reset();
};

inline State& CurrentState() { return static_cast<State&>(CurrentEvaluateState()); }

// Installs a state on this thread for its lifetime, and puts the one installed before back.
class StateScope {
 public:
  explicit StateScope(State& state);
  ~StateScope();
  StateScope(const StateScope&) = delete;
  StateScope& operator=(const StateScope&) = delete;

 private:
  EvaluateState* previous_;
};

// A State that installs itself: what a program's main, a test or a worker thread holds.
class OwnedState {
 public:
  OwnedState() : scope_(state_) {}
  State& operator*() { return state_; }
  State* operator->() { return &state_; }

 private:
  State state_;
  StateScope scope_;
};

}  // namespace zorvane
