// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The calc pipeline: from an expression text with variables, dice terms and die type names to
// one number.
//
// Calling order for one expression: ReplaceVars, then ExpandAllDice (or ExpandDice), then Calc.
#pragma once

#include <cstdint>

#include "engine/tables.h"
#include "evaluate/failure.h"
#include "evaluate/state.h"
#include "evaluate/text.h"

namespace zorvane {

struct TermReading;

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
// afterwards. The same reseed, dice, texts and value as Calc.
double CalcPlanned(std::uint64_t& plan, const Text& text, Text& expression, Text& results);

// CalcPlanned of a text whose kept plan is one whole term (KeptWholeTerm gives `term`), with
// LongResults off, for a caller that needs only the value: the same reseed, dice and value, and
// the text CalcPlanned would leave is the value's canonical text.
double CalcWholeTerm(const TermReading& term);

// Gives every bare "d" the default die type ("3d" -> "3d6" with DieType "6").
void ExpandDice(Text& expression);

// ExpandDice applied to the parts of the text outside double-quoted parts.
void ExpandAllDice(Text& expression);

// Writes variable values and list items into the text. A list index beyond the 16-bit range
// raises an overflow (RunTimeError) to the caller.
void ReplaceVars(Text& expression, const VariableTables& tables);

// The variables' part of ReplaceVars: each name of the table, in table order, is looked for
// case-insensitively in the text as the names before it left it, and every place it stands is
// replaced by `replacement(slot)` (a text, asked for once for each name found). Each name is one
// pass that builds the next text, so a line with many references costs its length once per name.
//
// Looking for every name of a big table is long work inside one line: it lets events through
// as the dice do, about once per kScanPerYield characters looked at, so that a break reaches
// such a line and a host that counts its yields counts that work.
inline constexpr std::size_t kScanPerYield = 256;

// Counts a scan of `characters` into `scanned` and yields once it passes kScanPerYield.
inline void CountScan(std::size_t& scanned, std::size_t characters) {
  scanned += characters + 1;
  if (scanned < kScanPerYield) return;
  scanned = 0;
  CurrentHost().Yield();
}

template <class Replacement>
void ReplaceVariableNames(Text& text, const VariableTables& tables, Replacement replacement) {
  Text out;
  std::size_t scanned = 0;
  for (std::size_t v = 0; v < tables.VarNames.size(); ++v) {
    const Text& name = tables.VarNames[v];
    if (name.empty()) continue;
    CountScan(scanned, text.size());
    std::size_t p = FindLower(text, name);
    if (p == kNoPos) continue;  // most variables of a script are not in a given line
    const Text value = replacement(v);
    out.clear();
    std::size_t copied = 0;
    for (; p != kNoPos; p = FindLower(text, name, copied)) {
      out.append(text, copied, p - copied);
      out += value;
      copied = p + name.size();
    }
    out.append(text, copied, kNoPos);
    text.swap(out);
  }
}

// Replaces every stretch outside double-quoted parts by the canonical text of its value.
void CalcAroundQuotes(Text& expression);

// For 'name = value': `name` gets the trimmed name, `text` keeps the trimmed value.
void SplitAssignment(Text& text, Text& name);

}  // namespace zorvane
