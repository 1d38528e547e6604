// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The expression evaluator: arithmetic, comparisons and logic over numbers written as text.
#pragma once

#include <cstddef>

#include "evaluate/text.h"

namespace zorvane {

// Evaluates the expression. On success the text is left as it was and the value returned. On
// failure 0 is returned and "%" is put in front of the text; a run-time failure (overflow, a
// bad power, an integer division by a divisor that converts to 0) has shown its message box
// first, a syntax failure shows nothing.
double Evaluate(Text& expression);

// The text without any space, tab, carriage return or line feed.
Text RemoveWhitespace(TextView text);

// Folds sign pairs in four passes, each until its pair is gone, leftmost first:
// "++" -> "+", "--" -> "+", "-+" -> "-", "+-" -> "-".
void FoldSigns(Text& text);

// Position of the ")" that closes the "(" at position 0 of the text; kNoPos when none does.
std::size_t FindClosingParen(TextView text);

// Occurrences of `sought` in `text`, exact; overlapping hits count.
int CountOccurrences(TextView text, TextView sought);

// Position of the last occurrence of `sought` lying wholly within the first `limit` units of the
// text; kNoPos when there is none.
std::size_t LastOccurrence(std::size_t limit, TextView text, TextView sought);

// Is the "+" or "-" at position i the sign of an exponent (behind "E", "D" or "e" behind a
// mantissa, and before a digit), as in "1E+20" and "2.5e-3"? Such a sign is no operator.
bool IsExponentSign(TextView s, std::size_t i);

// Operator classes of Splits: additive operands never carry a sign on the right.
enum class OperatorClass { Additive = 1, Multiplicative = 2, Comparison = 3 };

// Takes the operand left of an operator from the end of `left` and the operand right of it from
// the start of `right`; each text keeps what stands beyond its operand.
void Splits(OperatorClass op, Text& left, Text& right, double& larg, double& rarg);

}  // namespace zorvane
