// Process-wide state of the engine that the script runner shares with it.
#pragma once

#include "evaluate/text.h"

namespace zorvane {

// The run of spaces in front of trace lines written inside script blocks; "" outside them.
Text& ScriptMargin();

}  // namespace zorvane
