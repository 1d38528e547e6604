// Run-time failures inside the core.
//
// An operation that can fail raises RunTimeError deep inside and catches it at its own edge,
// where it shows the message the rules give and leaves the system's failure marker in the text
// it was given. A RunTimeError never leaves the core's public operations unless the operation's
// contract says that the failure reaches the caller (ReplaceVars, ParseDefineLine).
#pragma once

#include "evaluate/text.h"

namespace zorvane {

struct RunTimeError {
  enum class Kind {
    Overflow,        // a number beyond a double, or outside the integer range it must fit
    DivisionByZero,  // an integer divisor that converts to 0
    InvalidCall,     // a power without a real result, an empty table, a bad argument
    OutOfMemory,
  };
  Kind kind;
  Text description;  // the platform's wording of the failure, shown after "Error: "
};

[[noreturn]] void RaiseOverflow();
[[noreturn]] void RaiseDivisionByZero();
[[noreturn]] void RaiseInvalidCall(Text description = T("Invalid procedure call or argument"));

// Conversions of the rules: round to the nearest integer, halves to the even neighbour; a value
// outside the target range raises an overflow.
int ToInt16(double value);
int ToInt32(double value);

}  // namespace zorvane
