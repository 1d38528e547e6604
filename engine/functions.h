// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Dice functions: "@best", "@worst", "@bestlist", the caps, the limits and the wild dice.
#pragma once

#include <vector>

#include "engine/tables.h"
#include "evaluate/failure.h"
#include "evaluate/text.h"

namespace zorvane {

// Replaces every "@" function call of the line by its outcome, left to right. On a failure the
// line becomes "<script error>" and `results` holds the error message instead of what it held.
void ProcFunc(Text& line, Text& results, const VariableTables& tables);

// The names of the dice functions ("@best", "@wild", ...), lower case, in the order ProcFunc
// tries them.
std::vector<TextView> DiceFunctionNames();

// Splits a line around the first call of `name`: left of it, its arguments, right of it (each
// trimmed). A call without its closing parenthesis raises a run-time failure.
void BreakOutArgs(TextView line, TextView name, Text& left, Text& args, Text& right);

// The outcome of a call of "@best" (`highest`) or "@worst" with the count `count` (a 16-bit
// whole number) whose dice argument, after ReplaceDice, is `rolled`: the kept text, its trace
// line appended to `results`, exactly as the call's handler does it. On a failure (a dice text
// without values) the outcome is "<script error>" and `results` holds only the message.
Text KeepRolledDice(bool highest, double count, const Text& rolled, Text& results);

// Writes every "-" as "+-".
void ExpandMinusSigns(Text& text);

// How often wild dice may roll again in one line (all its calls, nested ones too) before they
// stop exploding.
inline constexpr int kWildRerollLimit = 1000;

}  // namespace zorvane
