// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// How GenerateAllDice read the last text it rolled, kept in the state for the next roll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/definitions.h"
#include "engine/dice_notation.h"
#include "evaluate/text.h"

namespace zorvane {

enum class Kind { Standard, Range, List };

// What rolling a term needs, read from its text once.
struct TermReading {
  Kind kind = Kind::Standard;
  double count = 0;
  double sides = 0;            // standard dice
  double lo = 0, width = 0;    // range die types: Lo and Hi - Lo + 1
  std::vector<double> values;  // list die types: the items read as numbers
  std::vector<bool> bad;       // items too big to read
  bool spanTooBig = false;     // a range wider than 32 bits, or more than 32,767 items
  bool whole = false;          // standard dice drawn straight from the host's generator
  DiceNotation notation;       // standard dice: "%", "F", keep/drop, exploding, re-rolls
};

// GenerateAllDice keeps how it read the last text it rolled. A die value rolled again and
// again (a repeated roll, the same line of a loop) is then rolled from what was read, with the
// same dice drawn, the same totals written and the same trace. The reading depends only on the
// text and the die type tables, so both are kept to recognise a repeat; a text is kept only
// when no term of it read a total written by an earlier term, and no term failed.
struct PlannedTerm {
  std::size_t start, end;  // the term is text[start, end] of the text as given
  Text passed;
  TermReading reading;
};

struct DicePlan {
  bool valid = false;
  // Names this plan among every plan made in the process, so that a caller that keeps it
  // (GeneratePlannedDice) knows it again without comparing its text; 0 is no plan.
  std::uint64_t serial = 0;
  Text text;
  DieTables tables;
  std::vector<PlannedTerm> terms;
};

// The last term read in a text that was not kept: a loop line whose numbers change every pass
// ("5 + 1d6", then "9 + 1d6") reads the same term each time. Kept only when it read without
// failing.
struct LastTermReading {
  bool valid = false;
  Text passed;
  DieTables tables;
  TermReading reading;
};

}  // namespace zorvane
