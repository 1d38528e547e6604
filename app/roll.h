// One roll of a die value as the Roll button makes it, for the command line.
#pragma once

#include "evaluate/text.h"

namespace zorvane::cli {

struct RollOutcome {
  enum class Kind {
    Number,   // the result is the canonical number text of the value
    Failure,  // the result is a failure marker, "<calc error>" or "<error>"
    Script,   // a script run: not supported yet, result and results are empty
    Empty,    // nothing to compute: the result is "0", the results text is empty
  };
  Kind kind = Kind::Number;
  Text dieValue;  // the die value box's text after the roll: trimmed, "=" before "@", expanded
  Text result;    // the result label's caption
  Text results;   // the long results box's text; lines end with CR LF, the "Calc:" line has none
};

// A roll in two halves. PrepareDieValue trims, classifies and expands the typed die value, which
// depends only on that text and the settings; RollPrepared computes it, and may be called again
// for each further roll of the same die value while the settings stay as they are. The
// outcome's texts are overwritten, so one outcome serves a million rolls without giving its
// buffers back.
void PrepareDieValue(TextView typed, RollOutcome& outcome);
void RollPrepared(RollOutcome& outcome);

}  // namespace zorvane::cli
