// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The engine's part of a roller's state: settings, die tables, the trace margin, the dice plan
// cache and the function nesting count.
#pragma once

#include <cstddef>

#include "engine/definitions.h"
#include "engine/dice_plan.h"
#include "engine/settings.h"
#include "evaluate/limits.h"
#include "evaluate/state.h"
#include "evaluate/text.h"

namespace zorvane {

// The indent of trace lines written inside script blocks, as a count of spaces: 0 outside them.
// A count, so that a margin that widens on every pass of a loop costs no memory of its own.
struct Margin {
  std::size_t width = 0;
  void clear() { width = 0; }
};

struct EngineState : EvaluateState {
  Settings settings;
  DieTables dieTables;
  Margin margin;
  DicePlan dicePlan;
  LastTermReading lastTerm;
  int functionNesting = 0;  // dice function handlers running now; the outermost one is 1
  int wildRerolls = 0;      // re-rolls the wild functions have made in the line ProcFunc works on
};

// The installed state is always a whole State (script/state.h), so the engine's view of it is
// a plain downcast.
inline EngineState& CurrentEngineState() {
  return static_cast<EngineState&>(CurrentEvaluateState());
}

// The installed state's parts, read inline as the evaluator's accessors are.
inline Margin& ScriptMargin() { return CurrentEngineState().margin; }
inline Settings& CurrentSettings() { return CurrentEngineState().settings; }
inline DieTables& CurrentDieTables() { return CurrentEngineState().dieTables; }

// Appends the margin's spaces to a results text. Raises the out-of-memory failure when the
// text would pass kMaxTraceLength.
void AppendMargin(Text& results);

}  // namespace zorvane
