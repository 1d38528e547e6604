// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The expression evaluator: arithmetic, comparisons and logic over numbers written as text.
#pragma once

#include <cstddef>
#include <optional>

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

// Is the letter at position i of an expression whose dice stand as placeholders (read as
// digits) the letter of an exponent, read as part of a number: an "E" or "e" behind a mantissa
// and before a digit or a signed exponent ("1E<P>", "<P>e-1")? The evaluator's own scan.
bool IsSymbolicExponentLetter(TextView s, std::size_t i);

// Operator classes of Splits: additive operands never carry a sign on the right.
enum class OperatorClass { Additive = 1, Multiplicative = 2, Comparison = 3 };

// Takes the operand left of an operator from the end of `left` and the operand right of it from
// the start of `right`; each text keeps what stands beyond its operand.
void Splits(OperatorClass op, Text& left, Text& right, double& larg, double& rarg);

// The evaluator's operators.
enum class Op {
  Power,
  Multiply,
  Divide,
  IntDivide,
  Mod,
  Add,
  Subtract,
  GreaterEqual,
  LessEqual,
  NotEqual,
  Greater,
  Less,
  Equal,
  Or,
  And
};

// One operator on two operands, as the evaluator computes it before writing the result back;
// a failure raises its RunTimeError.
double Compute(Op op, double larg, double rarg);

// ---- The reading of an expression, without its values ----
//
// An expression whose operands are not all known yet (the totals of dice not rolled) is read by
// the very walk that Evaluate takes: the same groups, sign folding, operator levels and operand
// scans. Placeholder i, the character kPlaceholderBase + i, stands where a roll writes the
// value of operand i; every scan reads it as a digit. That is the roll's reading for every
// value a placeholder may take as long as the value is written as digits and points: where a
// value that may be negative would be written behind other characters, the reading stops.

inline constexpr char16_t kPlaceholderBase = 0xE000;  // private-use characters
inline constexpr std::size_t kPlaceholderCount = 0x1900;
inline bool IsPlaceholder(char16_t c) {
  return c >= kPlaceholderBase && c < kPlaceholderBase + kPlaceholderCount;
}

// What a symbolic reading builds. Operands are named by their placeholder's number; the ones
// the expression holds come first, each made operand gets the next number.
class SymbolicOperands {
 public:
  virtual ~SymbolicOperands() = default;
  // The operand an operand's text stands for: a number text without placeholders (read as
  // Evaluate reads it), or one placeholder alone or behind a sign. nullopt when the text is
  // none of these.
  virtual std::optional<std::size_t> Operand(TextView text) = 0;
  // The operand that `op` makes of two; nullopt where the reading cannot follow.
  virtual std::optional<std::size_t> Apply(Op op, std::size_t left, std::size_t right) = 0;
  // May the operand stand for a value below 0, which a roll writes with a "-"?
  virtual bool MayBeNegative(std::size_t operand) = 0;
};

// Reads `expression` (placeholders in it) as Evaluate reads it and returns the operand the
// whole stands for; nullopt with `why` (plain ASCII) where the reading cannot follow the roll's
// for every value, or where every roll fails to read.
std::optional<std::size_t> ReadSymbolically(const Text& expression, SymbolicOperands& operands,
                                            Text& why);

}  // namespace zorvane
