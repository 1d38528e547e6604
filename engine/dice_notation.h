// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The dice notation of other rollers that a dice term of standard dice may carry: "%" and "F"
// as sides, and behind the sides keep/drop, exploding and re-rolling.
//
//   term      := [count] "d" sides { modifier }
//   sides     := digits | "%" (100 sides) | "F" (Fudge: -1, 0, 1)
//   modifier  := "!" | "!!"                       each highest face rolls again and adds
//                                                 (!! into the same die)
//              | ("r" | "ro") [ "<" | ">" ] digits  re-roll a face equal to, below or above
//                                                 the number (ro: once)
//              | ("k" | "kh" | "kl" | "dh" | "dl") [digits]  keep or drop the highest or
//                                                 lowest dice, 1 when no count is written
//
// Letters are read in either case; each kind of modifier is taken once. A die type name of
// the user's tables always wins: where one starts at the "d", neither "%", "F" nor a "d" of
// "dh"/"dl" is read as notation, and a term of a die type name carries no modifiers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "evaluate/text.h"

namespace zorvane {

struct DiceNotation {
  enum class Sides { Digits, Percent, Fudge };
  enum class Keep { All, Highest, Lowest };
  enum class Explode { None, Each, Compound };
  enum class Reroll { None, Always, Once };

  Sides sides = Sides::Digits;
  // Keep::Highest with keepDrop: the count of highest dice kept; with drop, the count of
  // lowest dice dropped (dl), so that the highest of the others are kept. Likewise Lowest.
  Keep keep = Keep::All;
  bool drop = false;
  double keepCount = 0;
  Explode explode = Explode::None;
  Reroll reroll = Reroll::None;
  char16_t rerollCompare = u'=';  // '=', '<' or '>'
  double rerollValue = 0;

  // Anything beyond plain sides: the term is rolled die by die with its notation.
  bool Modified() const {
    return keep != Keep::All || explode != Explode::None || reroll != Reroll::None;
  }
  // Does a face meet the re-roll condition?
  bool Rerolls(double face) const {
    if (reroll == Reroll::None) return false;
    if (rerollCompare == u'<') return face < rerollValue;
    if (rerollCompare == u'>') return face > rerollValue;
    return face == rerollValue;
  }
};

// Reads the sides and modifiers of a standard term whose dice "d" stands at `d` of the text,
// where no die type name of the tables starts. Returns the position of the term's last
// character (d itself for a term without sides). A "d" of "dh"/"dl" that starts a die type
// name ends the term before it.
std::size_t ReadDiceNotation(TextView text, std::size_t d, DiceNotation& notation);

}  // namespace zorvane
