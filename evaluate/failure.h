// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Failures inside the core: the one failure type, the failure markers and the fixed messages.
//
// An operation that can fail raises RunTimeError deep inside and catches it at its own edge,
// where it shows the message the rules give and leaves the system's failure marker in the text
// it was given. A RunTimeError never leaves the core's public operations unless the operation's
// contract says that the failure reaches the caller (ReplaceVars, ParseDefineLine).
#pragma once

#include <exception>
#include <utility>

#include "evaluate/text.h"

namespace zorvane {

// ---- Markers: what a failed operation leaves in its text -----------------------------------

inline const Text kCalcErrorMarker = u"<calc error>";      // Calc failed
inline const Text kErrorMarker = u"<error>";               // a dice term failed
inline const Text kScriptErrorMarker = u"<script error>";  // a script line or function failed
inline const Text kBreakMarker = u"<break>";               // a run stopped by the break key
// In front of a result text: show the result in a message box as well ("winresult = ...").
inline const Text kToWindowMarker = u"~TOWIN~";
// The die value that rolls the script in the editor.
inline const Text kCurrentScriptName = u"<current script>";

// ---- Fixed messages ---------------------------------------------------------------------------

inline const Text kTooBigMessage =
    u"I'm sorry, but the result calculated is too big for me to handle.";
inline const Text kTooBigDieMessage =
    u"I'm sorry, but the die result generated is too big for me to handle.";
// The frame of a message box that reports a failure's description.
inline const Text kErrorOccurredPrefix = u"I'm sorry, but the following error has occurred:\r";
inline const Text kSimplifyCalculationHint =
    u"\r\rIf performing a complex calculation, please simplify or use smaller numbers.";
inline const Text kSmallerDiceHint =
    u"\r\rIf rolling a huge die, or number of dice, please use something smaller.";
inline const Text kIniLogicErrorMessage = u"IniFile Logic Error";
// The log of a run or a roll stopped by the break key.
inline const Text kBreakLog = u"BREAK: ESC key pressed or Pause 'Cancel' pressed.";

// Failure descriptions, the platform's wording, shown after "Error: " or in the frame above.
inline const Text kOverflowDescription = u"Overflow";
inline const Text kDivisionByZeroDescription = u"Division by zero";
inline const Text kInvalidCallDescription = u"Invalid procedure call or argument";
inline const Text kOutOfMemoryDescription = u"Out of memory";
inline const Text kOutOfStackDescription = u"Out of stack space";

// ---- The failure type -------------------------------------------------------------------------

struct RunTimeError : std::exception {
  enum class Kind {
    Syntax,          // an expression the evaluator cannot read; shown as "%" in front of it
    Overflow,        // a number beyond a double, or outside the integer range it must fit
    DivisionByZero,  // an integer divisor that converts to 0
    InvalidCall,     // a power without a real result, an empty table, a bad argument
    OutOfMemory,     // also a text that would pass kMaxTraceLength
    NestingTooDeep,  // dice function calls nested beyond kMaxNesting
  };
  RunTimeError(Kind k, Text d) : kind(k), description(std::move(d)) {}
  // The kind's name in ASCII ("Out of memory" for OutOfMemory).
  const char* what() const noexcept override;

  Kind kind;
  Text description;  // the platform's wording of the failure, shown after "Error: "
};

[[noreturn]] void RaiseSyntax();
[[noreturn]] void RaiseOverflow();
[[noreturn]] void RaiseDivisionByZero();
[[noreturn]] void RaiseInvalidCall(Text description = kInvalidCallDescription);
// A results text would pass kMaxTraceLength: fails as running out of memory does.
[[noreturn]] void RaiseOutOfMemory();
[[noreturn]] void RaiseNestingTooDeep();

// Conversions of the rules: round to the nearest integer, halves to the even neighbour; a value
// outside the target range raises an overflow.
int ToInt16(double value);
int ToInt32(double value);

}  // namespace zorvane
