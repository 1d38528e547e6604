// One roll of a die value as the Roll button makes it, for the command line.
#pragma once

#include "evaluate/text.h"

namespace zorvane::cli {

struct RollOutcome {
  enum class Kind {
    Number,   // the result is the canonical number text of the value
    Failure,  // the result is a failure marker, "<calc error>" or "<error>"
    Script,   // a script run: not supported yet, result and results are empty
  };
  Kind kind = Kind::Number;
  Text dieValue;  // the die value box's text after the roll: trimmed, "=" before "@", expanded
  Text result;    // the result label's caption
  Text results;   // the long results box's text; lines end with CR LF, the "Calc:" line has none
};

// Rolls the typed die value. The outcome's texts are overwritten, so one outcome can serve a
// million rolls without giving its buffers back.
void RollDieValue(TextView typed, RollOutcome& outcome);

}  // namespace zorvane::cli
