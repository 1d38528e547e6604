// The engine's part of a roller's state: settings, die tables, the die value list, the trace
// margin, the dice plan cache, the function nesting count and the settings files' state.
#pragma once

#include <cstddef>

#include "engine/definitions.h"
#include "engine/dice_plan.h"
#include "engine/die_value_list.h"
#include "engine/profile.h"
#include "engine/settings.h"
#include "engine/settings_file.h"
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
  DieValueList dieValueList;  // the main window's list
  Margin margin;
  DicePlan dicePlan;
  LastTermReading lastTerm;
  int functionNesting = 0;  // dice function handlers running now; the outermost one is 1
  IniState profile;         // the profile file operations' section, file and update
  FilesAsRead filesAsRead;  // what the last settings load found
  AtomicWriteStep writeStep;  // empty: the real step
};

// The installed state is always a whole State (script/state.h), so the engine's view of it is
// a plain downcast.
inline EngineState& CurrentEngineState() {
  return static_cast<EngineState&>(CurrentEvaluateState());
}

Margin& ScriptMargin();

// Appends the margin's spaces to a results text. Raises the out-of-memory failure when the
// text would pass kMaxTraceLength.
void AppendMargin(Text& results);

}  // namespace zorvane
