// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The calc pipeline: from an expression text with variables, dice terms and die type names to
// one number.
//
// Calling order for one expression: ReplaceVars, then ExpandAllDice (or ExpandDice), then Calc.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/tables.h"
#include "evaluate/failure.h"
#include "evaluate/state.h"
#include "evaluate/text.h"

namespace zorvane {

// Reseeds the random source from the time of day, as every calculation begins.
void Reseed();

// Reseeds the generator, rolls every dice term, evaluates the rest. On return the expression
// holds the text that was evaluated, or "<calc error>" when the calculation failed (0 is then
// returned). With LongResults on, appends 'Calc: 11+2= 13' (no line end) to `results`. A break
// stops a text of quoted parts between its parts, as it stops a roll (BreakCutsRoll): the
// expression is then "0" and 0 is returned.
double Calc(Text& expression, Text& results);

// Calc of a copy of `text` in `expression`, for a caller that keeps the text's dice plan
// (GeneratePlannedDice in engine/dice.h): `plan` is the serial of the plan made of the text
// under the die type tables now in force, or 0, and becomes the serial of the plan kept for it
// afterwards. The same reseed, dice, results and value as Calc; `expression` is left holding
// the value's canonical text, or the failure marker.
double CalcPlanned(std::uint64_t& plan, const Text& text, Text& expression, Text& results);

// Gives every bare "d" the default die type ("3d" -> "3d6" with DieType "6"). Returns whether
// there was one: only then does the text it leaves depend on the die type (which may leave it
// as it was: DieType "" or "d").
bool ExpandDice(Text& expression);

// ExpandDice applied to the parts of the text outside double-quoted parts.
void ExpandAllDice(Text& expression);

// Writes variable values and list items into the text. A list index beyond the 16-bit range
// raises an overflow (RunTimeError) to the caller.
void ReplaceVars(Text& expression, const VariableTables& tables);

// Substitution goes name after name in table order, each name on the text as the names before
// it left it. Only the names that stand in that text change it, so a line costs its length and
// the names it holds, not the size of the tables: PassNamesInOrder visits those slots through
// the tables' index (NameSearch).
//
// Looking through a long line or one that holds many names is long work inside one line: it
// lets events through as the dice do, about once per kScanPerYield steps (a character looked
// at, a stretch probed), so that a break reaches such a line and a host that counts its yields
// counts that work.
inline constexpr std::size_t kScanPerYield = 256;

// Counts `steps` of work into `scanned` and yields once per kScanPerYield of them.
inline void CountScan(std::size_t& scanned, std::size_t steps) {
  scanned += steps + 1;
  while (scanned >= kScanPerYield) {
    scanned -= kScanPerYield;
    CurrentHost().Yield();
  }
}

// What one slot's pass over the text did.
enum class NamePass { Unchanged, Changed, Stop };

// Calls `pass(slot, text, inserted)` for the slots of `names`, in table order, whose keys may
// stand in the text as the passes before left it. The pass looks for its key itself (a slot is
// only a candidate), rewrites the text, records in `inserted` the places of what it wrote (in
// the new text's positions, a stretch of length 0 where it removed text and wrote nothing), and
// says what it did; Stop ends the passes. A slot whose key stands in the text at its turn is
// always visited.
template <class Pass>
void PassNamesInOrder(Text& text, const NameTable& names, Pass pass) {
  if (names.KeyLengths().empty()) return;
  NameSearch search(names);
  std::size_t scanned = 0;
  CountScan(scanned, search.Start(text));
  std::vector<Stretch> inserted;
  for (std::size_t slot; (slot = search.Next()) != kNoPos;) {
    inserted.clear();
    CountScan(scanned, text.size());
    switch (pass(slot, text, inserted)) {
      case NamePass::Unchanged: break;
      case NamePass::Changed: CountScan(scanned, search.Changed(text, inserted, slot)); break;
      case NamePass::Stop: return;
    }
  }
}

// The variables' part of ReplaceVars: each name of the table, in table order, is looked for
// case-insensitively in the text as the names before it left it, and every place it stands is
// replaced, leftmost first, by `replacement(slot)` (a text, asked for once for each name found);
// an inserted text is not searched again for the same name.
template <class Replacement>
void ReplaceVariableNames(Text& text, const VariableTables& tables, Replacement replacement) {
  Text out;
  PassNamesInOrder(text, tables.VarNames,
                   [&](std::size_t v, Text& current, std::vector<Stretch>& inserted) {
                     const Text& name = tables.VarNames[v];
                     // An empty name replaces nothing (its slot can only come as a hash's).
                     if (name.empty()) return NamePass::Unchanged;
                     std::size_t p = FindLower(current, name);
                     if (p == kNoPos) return NamePass::Unchanged;
                     const Text value = replacement(v);
                     out.clear();
                     std::size_t copied = 0;
                     for (; p != kNoPos; p = FindLower(current, name, copied)) {
                       out.append(current, copied, p - copied);
                       inserted.push_back({out.size(), value.size()});
                       out += value;
                       copied = p + name.size();
                     }
                     out.append(current, copied, kNoPos);
                     current.swap(out);
                     return NamePass::Changed;
                   });
}

// Replaces every stretch outside double-quoted parts by the canonical text of its value.
void CalcAroundQuotes(Text& expression);

// For 'name = value': `name` gets the trimmed name, `text` keeps the trimmed value.
void SplitAssignment(Text& text, Text& name);

}  // namespace zorvane
