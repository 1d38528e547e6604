// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// User-defined die types: range die types ('dF = -1 to 1') and list die types
// ('d% = 10, 20, 30'), and the define line parser that fills their tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "evaluate/text.h"

namespace zorvane {

struct Define {
  Text Name;  // begins with "d" or "D"
  std::int32_t Lo;
  std::int32_t Hi;  // Lo <= Hi
};

struct DefSeq {
  Text Name;  // begins with "d" or "D"
  Text Dice;  // the values as written, separated by ","
};

// Both tables hold no two names equal without regard to case and are ordered by trimmed name
// length, longest first, so lookups (first match) try 'dFF' before 'dF'.
struct DieTables {
  std::vector<Define> ranges;
  std::vector<DefSeq> lists;
  // Lower-case name -> position in its table, kept by DefineRange and DefineList, which rebuild
  // an index whose size differs from its table's (the table was cleared).
  std::unordered_map<Text, std::size_t> rangeIndex;
  std::unordered_map<Text, std::size_t> listIndex;
};

// Parses 'define NAME = VALUE': the first six characters are skipped whatever they are. A
// line it cannot use changes nothing. A limit beyond the 32-bit range raises an overflow
// (RunTimeError) to the caller, with no entry changed.
void ParseDefineLine(Text& line);

namespace detail {
bool SameDieTypes(const DieTables& a, const DieTables& b);
}  // namespace detail

// Whether the two tables hold the same names with the same values, in the same order: a
// reading of a die value made against one holds for the other. Inline, since every repeated
// roll asks it, mostly of two empty tables.
inline bool SameDieTables(const DieTables& a, const DieTables& b) {
  if (a.ranges.empty() && a.lists.empty()) return b.ranges.empty() && b.lists.empty();
  return detail::SameDieTypes(a, b);
}

// Adds or replaces a die type (names compared without regard to case), then sorts its table.
void DefineRange(Text& value, Text& name);
void DefineList(Text& value, Text& name);

// The definition text of the preferences list and the definitions file: 'dF = -1 to 1'.
Text DefinitionText(const Define& define);
Text DefinitionText(const DefSeq& defseq);

}  // namespace zorvane
