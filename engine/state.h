// Process-wide state of the engine that the script runner shares with it.
#pragma once

#include <cstddef>

#include "evaluate/text.h"

namespace zorvane {

// The longest results text (dice trace or script log) a roll or a run may build, in UTF-16
// units (200 MB). Past it the roll or the run fails with the out-of-memory message, before the
// system runs out of memory and ends the program instead.
inline constexpr std::size_t kMaxTraceLength = 100'000'000;

// The indent of trace lines written inside script blocks, as a count of spaces: 0 outside them.
// A count, so that a margin that widens on every pass of a loop costs no memory of its own.
struct Margin {
  std::size_t width = 0;
  void clear() { width = 0; }
};

Margin& ScriptMargin();

// Appends the margin's spaces to a results text. Raises std::bad_alloc when the text would
// pass kMaxTraceLength.
void AppendMargin(Text& results);

}  // namespace zorvane
