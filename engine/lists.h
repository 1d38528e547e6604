// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Splitting texts into pieces and sorting pieces by their numbers.
//
// Arrays here are 0-based: piece 0 is the first piece.
#pragma once

#include <vector>

#include "evaluate/text.h"

namespace zorvane {

// Splits at every occurrence of the one-character separator; empty pieces are kept, pieces are
// not trimmed. An empty text gives one empty piece.
std::vector<Text> SplitText(TextView text, char16_t separator);

// Keeps the non-empty pieces in order. No piece left raises a run-time failure.
void Squish(std::vector<Text>& pieces);

// Sorts the pieces by the numbers they read as, ascending (a comb sort; equal values may change
// their order relative to each other).
void SortByValue(std::vector<Text>& pieces);

// The list parser's options.
enum ParseFlags : int {
  kPlain = 0,
  kParenthesesNest = 1,  // a delimiter inside parentheses does not split
  kQuotesProtect = 2,    // a delimiter between double quotes does not split
};

// Splits at any character of `delimiters` and trims every field.
std::vector<Text> ParseFields(TextView text, TextView delimiters, int flags);

}  // namespace zorvane
