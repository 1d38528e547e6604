// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Dice functions: "@best", "@worst", "@bestlist", the caps, the limits and the wild dice.
#pragma once

#include <span>
#include <vector>

#include "engine/tables.h"
#include "evaluate/failure.h"
#include "evaluate/text.h"

namespace zorvane {

// Replaces every "@" function call of the line by its outcome, left to right. On a failure the
// line becomes "<script error>" and `results` holds the error message instead of what it held.
void ProcFunc(Text& line, Text& results, const VariableTables& tables);

// The rule a dice function follows. It fixes how the call reads its arguments and what it makes
// of its dice, so that a reader that models a call's outcome (the odds) goes by it alone.
enum class DiceFunctionKind {
  KeepHighest,        // (count, dice): the count highest single values
  KeepHighestOfList,  // (count, list name): the same, over the list's items
  KeepLowest,         // (count, dice): the count lowest single values
  CapLow,             // (whole low, dice): each single value raised to the cap
  CapHigh,            // (whole high, dice): each single value lowered to the cap
  CapBoth,            // (low, high, dice): each single value brought between the caps
  LimitLow,           // (low, dice): the total raised to the limit
  LimitHigh,          // (high, dice): the total lowered to the limit
  LimitBoth,          // (low, high, dice): the total brought between the limits
  WildRoll,           // (dice): the whole roll again, added, while it rolls its highest total
  WildDie,            // (dice): the last die is wild: it explodes, and on its lowest it takes
                      // the highest other die with it
  WildDice,           // (dice): every die explodes on its highest face
};

struct DiceFunctionEntry {
  TextView name;  // lower case: "@best"
  DiceFunctionKind kind;
};

// The dice functions, in the order ProcFunc tries them.
std::span<const DiceFunctionEntry> DiceFunctions();

// Their names, in the same order.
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
