// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "engine/dice_notation.h"

#include "engine/definitions.h"
#include "engine/state.h"

namespace zorvane {
namespace {

bool StartsDieName(TextView text, std::size_t pos) {
  const DieTables& tables = CurrentDieTables();
  for (const Define& range : tables.ranges)
    if (NameAt(text, pos, range.Name)) return true;
  for (const DefSeq& list : tables.lists)
    if (NameAt(text, pos, list.Name)) return true;
  return false;
}

// The whole number written by the digits at `i`; `i` moves behind them. False without digits.
bool Digits(TextView text, std::size_t& i, double& value) {
  const std::size_t from = i;
  value = 0;
  while (i < text.size() && IsDigit(text[i])) value = value * 10 + (text[i++] - u'0');
  return i > from;
}

char16_t At(TextView text, std::size_t i) { return i < text.size() ? LowerChar(text[i]) : u'\0'; }

}  // namespace

std::size_t ReadDiceNotation(TextView text, std::size_t d, DiceNotation& notation) {
  notation = DiceNotation();
  std::size_t i = d + 1;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == d + 1) {
    if (At(text, i) == u'%') {
      notation.sides = DiceNotation::Sides::Percent;
      ++i;
    } else if (At(text, i) == u'f') {
      notation.sides = DiceNotation::Sides::Fudge;
      ++i;
    }
  }
  // Most terms end here ("3d6+2"): nothing behind the sides can start a modifier.
  if (i >= text.size()) return i - 1;
  switch (text[i]) {
    case u'!':
    case u'r':
    case u'R':
    case u'k':
    case u'K':
    case u'd':
    case u'D': break;
    default: return i - 1;
  }
  // Each modifier is tried where the last one ended; one that does not read ends the term.
  for (;;) {
    const char16_t c = At(text, i);
    if (c == u'!' && notation.explode == DiceNotation::Explode::None) {
      const bool compound = At(text, i + 1) == u'!';
      notation.explode = compound ? DiceNotation::Explode::Compound : DiceNotation::Explode::Each;
      i += compound ? 2 : 1;
      continue;
    }
    if (c == u'r' && notation.reroll == DiceNotation::Reroll::None) {
      std::size_t j = i + 1;
      const bool once = At(text, j) == u'o';
      if (once) ++j;
      char16_t compare = u'=';
      if (At(text, j) == u'<' || At(text, j) == u'>') compare = text[j++];
      double value = 0;
      if (!Digits(text, j, value)) break;
      notation.reroll = once ? DiceNotation::Reroll::Once : DiceNotation::Reroll::Always;
      notation.rerollCompare = compare;
      notation.rerollValue = value;
      i = j;
      continue;
    }
    if ((c == u'k' || c == u'd') && notation.keep == DiceNotation::Keep::All) {
      const char16_t which = At(text, i + 1);
      const bool drop = c == u'd';
      if (drop && ((which != u'h' && which != u'l') || StartsDieName(text, i))) break;
      std::size_t j = i + 1;
      bool lowest = false;
      if (which == u'h' || which == u'l') {
        lowest = which == u'l';
        ++j;
      }
      double count = 1;
      if (!Digits(text, j, count)) count = 1;
      notation.drop = drop;
      // Dropping the highest keeps the lowest of the others, and the other way round.
      notation.keep = (lowest != drop) ? DiceNotation::Keep::Lowest : DiceNotation::Keep::Highest;
      notation.keepCount = count;
      i = j;
      continue;
    }
    break;
  }
  return i - 1;
}

}  // namespace zorvane
