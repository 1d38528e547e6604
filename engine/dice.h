// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Dice terms: finding them in a text, rolling them, and what the dice functions ask of them.
//
// A dice term is a run of digits (the count, possibly none), a "d" in either case, and either a
// run of digits (the sides) or the name of a die type that starts at the "d". Every die
// consumes exactly one uniform value of the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "evaluate/failure.h"
#include "evaluate/text.h"

namespace zorvane {

struct ScriptFlags;

// Position of the next "d" (either case) at or after `from` that can start a dice term; the "D"
// that ends the capital word "MOD" starts none. kNoPos when there is none. Every scan for dice
// terms goes through this one helper.
std::size_t FindDiceD(TextView text, std::size_t from = 0);
inline bool HasDice(TextView text) { return FindDiceD(text) != kNoPos; }

// Rolls every dice term and writes its total in its place, left to right; with LongResults on
// appends each term's long-results line to `results`. A failed term makes the whole text
// "<error>".
void GenerateAllDice(Text& text, Text& results);

struct TermReading;

struct TermBounds {
  std::size_t start, end;  // the term is text[start, end]
};

// Where the dice term around the "d" at `pos` begins and ends: the count's digits before it,
// and either a die type name that starts at it or the sides' digits after it. With
// `listWins`, a list die type name that starts at the "d" sets the end even when a range die
// type name does (as the totals of GenerateAllDice are bounded); otherwise a range die type
// name wins.
TermBounds FindTermBounds(TextView text, std::size_t pos, bool listWins);

// Reads a term's text (as FindTermBounds bounds it) as GenerateAllDice reads it before rolling;
// false, without a message, where reading it fails (a number too big, a die type too long).
bool ReadTermQuietly(TextView term, TermReading& reading);

// A dice term read once and rolled again and again (a script line read into a compiled form).
// `term` is a count's digits (or none), "d" and the sides' digits, naming no die type, with at
// most nine digits in each, so that reading it shows no message. ReadStandardTerm gives what
// GenerateAllDice reads of it; RollReadTerm rolls it as GenerateAllDice does with LongResults
// off: the same dice drawn in the same batches with the same yields and break checks, and
// returns the total.
void ReadStandardTerm(TextView term, TermReading& reading);
double RollReadTerm(const TermReading& reading);
// RollReadTerm that also appends the rolls to `rolls`, "+" and each face, as ReplaceDice writes
// the term in place.
double RollReadTermRolls(const TermReading& reading, Text& rolls);
// The units a die's roll takes in a rolls text at most: "+" and nine digits.
inline constexpr std::size_t kMaxRollText = 10;
// RollReadTermRolls of a term of a batch or less of whole dice drawn from the generator, into
// a rolls text that is `written` units long so far, with the rolls written at `out` instead
// (room for kMaxRollText units a die): `out` is moved behind them and `total` set. False,
// having done nothing, for any other term, which RollReadTermRolls then takes.
bool RollReadTermInto(const TermReading& reading, std::size_t written, char16_t*& out,
                      double& total);

// Whether the whole of `text` is one such term ("4d6", "d20", naming no die type of the die
// type tables now in force) of whole sides whose total stays below 1E15, read into `reading`.
// Calc of the text with LongResults off then gives what Reseed and RollReadTerm give: the term
// cannot fail, and its total is its own canonical text.
bool ReadWholeStandardTerm(TextView text, TermReading& reading);

// GenerateAllDice of a copy of `text` in `rolled`, for a caller that keeps which dice plan the
// text was read into: `plan` is the serial of the plan that GenerateAllDice made of this text
// under the die type tables now in force (the caller vouches for both), or 0. While that plan
// is still the one kept, the text is rolled from it without comparing the text and the tables
// with it again; otherwise it is GenerateAllDice, and `plan` becomes the serial of the plan kept
// for the text now (0 for none). Returns true when the text was rolled from the plan as one
// dice term and `rolled` holds the canonical number text of `total` alone.
bool GeneratePlannedDice(std::uint64_t& plan, const Text& text, Text& rolled, Text& results,
                         double& total);

// Rolls one term and returns its total. With LongResults on, the term's long-results line is
// put in front of `detail`. On failure the term becomes "<error>" and 0 is returned.
double GetDieResult(Text& term, Text& detail);

// As GetDieResult, and returns the term's rolls text ('+4+1+6') in `rolls` whatever LongResults
// says. List die types split their values without trimming.
double LongGetDieResults(Text& term, Text& rolls, Text& detail);

// Splits a text around its first dice term; the three parts are trimmed.
void BreakOutDice(TextView text, Text& left, Text& term, Text& right);

// Rolls the first dice term of the text (the rest is not used) and returns its rolls text;
// with LongResults on appends its long-results line to `detail`.
void LongGenDice(TextView text, Text& rolls, Text& detail);

// Replaces every dice term by its single rolls, so the text becomes a sum of rolls
// ('3d6+2' -> '+4+1+6+2').
void ReplaceDice(Text& text, Text& results);

// Esc stops a roll, or a long calculation, at once unless a script's BREAK OFF holds the break
// back: true when the break stops it, which rollCut records, so that the roll request, or the
// runner at the end of the line, reports the break.
bool BreakCutsRoll(ScriptFlags& flags);

// Highest and lowest possible total of a term.
double GetMaxResult(TextView term);
double GetMinResult(TextView term);

// The die type of the first dice term: a die type name as stored, or the sides without the "d"
// ("6" for '3d6+1').
Text GetDieType(TextView text);

}  // namespace zorvane
