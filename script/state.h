// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// A roller's whole state, in the manner of an interpreter state: the evaluator's, the engine's
// and the script runner's parts in one object, and the scoped guard that installs it.
//
// A program, a test or a worker thread makes a State and installs it with a StateScope on its
// own thread; the core then reads and changes only that object.
#pragma once

#include <cstdint>

#include "evaluate/text.h"
#include "settings/state.h"

namespace zorvane {

// The texts of one roll. A roll never runs inside another, so they are kept between rolls and
// a roll repeated a million times reuses their buffers.
struct RollTexts {
  // A dice expression that trimming and expanding leave as it is, as the last roll found it in
  // the box: while the die type and the die type tables that the expansion read are unchanged,
  // a box that holds it again is rolled without trimming and expanding it again.
  struct Kept {
    bool valid = false;
    Text dieValue;
    Text dieType;
    DieTables tables;
    std::uint64_t plan = 0;  // the dice plan made of it (CalcPlanned), 0 for none
  } kept;
  Text dieValue;
  Text resultText;
  Text results;
  Text caption;
  Text sentence;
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
