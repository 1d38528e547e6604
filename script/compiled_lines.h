// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Assignment and IF lines read once into a compiled form: an expression of sums, products, MOD
// and parentheses, or two of them and a comparison, over variable slots, whole numbers, dice
// readings and the calls "@best(k, NdS)" and "@worst(k, NdS)" where a sum begins, with the
// values kept as whole numbers.
//
// A line is compiled only when its meaning under the text rules (substitution of every name in
// table order, bare "d" expansion, dice rolled in place, the evaluator on the text) is proven
// the same as the compiled form's, for as long as what the proof read stays as it was: the
// names of both tables (only ever appended, so their counts stand for them) and the die type
// tables. Whether an inserted value could run into a name is decided for the line's own text:
// a name that holds no digit and no "-" never meets the text of a whole value, and one that
// does is followed through the line as the substitution goes. Every pass checks those,
// LongResults (off) and the values it reads (whole, and every step's result below 1E15 with the
// dice at their highest, so no text would round them or write an exponent; MOD's operands
// within 32 bits and its divisor not 0); when anything fails, the line takes the text path,
// before any reseed or draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/calc.h"
#include "engine/definitions.h"
#include "engine/dice.h"
#include "engine/dice_plan.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "engine/tables.h"
#include "evaluate/text.h"

namespace zorvane {

// One step of a compiled expression, in postfix order over a stack of whole numbers: an operand
// pushes its value, an operator takes the two on top.
struct CompiledStep {
  // Keep: a call of "@best" or "@worst" over one standard dice term, rolled before the line's
  // reseed as the dice functions go first; its value is the sum of the kept dice.
  // Item: an item of a list, `list`, at the index `number` or that of the variable `slot`
  // (`indexed`); it stands as a value when its text is a whole number's canonical text.
  enum class Kind : std::uint8_t {
    Number,
    Variable,
    Dice,
    Keep,
    Item,
    Add,
    Subtract,
    Multiply,
    Mod
  };
  Kind kind = Kind::Number;
  std::int64_t number = 0;         // Number: below 1E15; Keep: the count of dice kept, 1 to 32767
  std::size_t slot = 0;            // Variable: 0-based index into the variable tables; Keep: the
                                   // call's place among the line's calls
  bool highest = false;            // Keep: "@best"
  TermReading reading;             // Dice, Keep: a standard die, read as GenerateAllDice reads it
  std::size_t start = 0, end = 0;  // Dice: the term's place [start, end) in the read text
  Text term;                       // Keep: the dice term as written in the call
  std::size_t list = 0;            // Item: 0-based index into the list tables
  bool indexed = false;            // Item: the index is the variable's value
};

// The comparisons of the evaluator's two comparison levels; None for a plain sum.
enum class Comparison : std::uint8_t {
  None,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual
};

// What one line of the table became, and what that was read against. An assignment stores the
// value in `target`; an IF takes its block when the value is -1.
// The bound of a side that is a plain sum, gathered when it is read: its numbers' magnitudes
// and its dice's highest totals, and the variables whose magnitudes each pass adds.
struct SumBound {
  bool plain = false;  // the side holds no product and no MOD
  double constant = 0;
  std::vector<std::size_t> slots;
  // A plain sum of numbers, variables and dice terms (no call) is its numbers' signed sum, each
  // of `slots` taken with its sign (+1 or -1 in `signs`, in the same order), and each dice
  // term's total with its sign: `dice` holds the terms' steps, in the order they are rolled.
  bool counted = false;
  std::int64_t number = 0;
  std::vector<std::int64_t> signs;
  std::vector<std::size_t> dice;
  std::vector<std::int64_t> diceSigns;
};

// A counted sum's value, its dice left out, with the variables as they are; false (the line
// takes the text path) when a variable's text is not exact or the bound is not below `limit`
// (PlainBounded's conditions: every value whole and below 1E15, and the bound below 1E15).
inline bool CountedValue(const SumBound& sum, const double* values, double limit,
                         std::int64_t& value) {
  double bound = sum.constant;
  std::int64_t total = sum.number;
  for (std::size_t k = 0; k < sum.slots.size(); ++k) {
    const double v = values[sum.slots[k]];
    if (!(v > -1e15 && v < 1e15)) return false;
    const auto whole = static_cast<std::int64_t>(v);
    if (v != static_cast<double>(whole)) return false;
    bound += v < 0 ? -v : v;
    total += sum.signs[k] * whole;
  }
  if (!(bound < 1e15 && bound < limit)) return false;
  value = total;
  return true;
}
// The units behind a traced line's written stretches (see CompiledAssignment::written).
inline constexpr std::size_t kTracePadding = 16;

// A piece of a traced line's "Calc:" text, found once in the read text: a stretch of it as
// written, or the text of what a mark or a dice term stands for in the pass.
struct TracePiece {
  enum class Kind : std::uint8_t { Written, Variable, Total, Call, Item };
  Kind kind = Kind::Written;
  std::size_t at = 0, length = 0;  // Written: the stretch's place in `written`
  std::size_t index = 0;  // Variable: the slot; Total: the term's place among the terms in the
                          // order they stand; Call: the call's place; Item: the step's place
                          // in the left side's steps and then the right side's
};

struct CompiledAssignment {
  enum class Status : std::uint8_t { Unread, Compiled, TextOnly };
  Status status = Status::Unread;
  bool condition = false;     // an IF's condition, not an assignment
  std::size_t variables = 0;  // VarNames.size() when read
  std::size_t lists = 0;      // ListNames.size() when read
  DieTables dieTables;
  std::size_t target = 0;           // 0-based index of the assigned variable (assignments only)
  std::vector<CompiledStep> left;   // the expression, or the left side of a comparison
  std::vector<CompiledStep> right;  // the right side of a comparison
  // The steps of the right side's first product: its value must not be negative, since a "-"
  // written straight after the comparison is not read as a sign when a sum follows.
  std::size_t rightLead = 0;
  Comparison comparison = Comparison::None;
  SumBound leftSum, rightSum;
  std::size_t calls = 0;  // the Keep steps, all of them in `left`
  // The expression as read, every value standing as its variable's mark: with LongResults on,
  // the "Calc:" line is written from it. `traced` says the line may run with LongResults on:
  // it holds no term whose trace could grow past the trace's bound.
  Text read;
  bool traced = false;
  bool quiet = false;  // a part of a FOR: its calculation's trace is dropped
  // No step draws (no dice term, no call): the pass conditions and the value are found in one
  // walk before the reseed, which the value does not depend on.
  bool drawsNothing = false;
  bool counted = false;     // each side is a counted sum
  bool noDieTypes = false;  // `dieTables` holds no die type
  // With `traced`, the "Calc:" text as pieces; `written` holds the written stretches one after
  // another and then kTracePadding units, so that a short one is copied in one fixed move.
  // `pieceRoom` is the room the pieces take at most besides the calls' texts; `leftTerms` and
  // `rightTerms` say whether a side holds a dice term, whose trace line it writes.
  std::vector<TracePiece> pieces;
  Text written;
  std::size_t pieceRoom = 0;
  bool leftTerms = false, rightTerms = false;
};

// Whether `a` stands in the relation `comparison` to `b` (never for None). Without a branch
// on the comparison: its lines come one after the other through here, each of its own kind.
inline bool Holds(Comparison comparison, std::int64_t a, std::int64_t b) {
  // By comparison, the orders that satisfy it: bit 0 a < b, bit 1 a == b, bit 2 a > b.
  constexpr std::uint8_t kOrders[] = {0b000, 0b010, 0b101, 0b001, 0b100, 0b011, 0b110};
  const int order = (a > b) - (a < b) + 1;
  return (kOrders[static_cast<std::size_t>(comparison)] >> order) & 1;
}

// A FOR line whose counter is a declared variable and whose start, end and step (when written)
// are each an expression of the compiled form, calculated one after the other as the text path
// does, each with its own reseed, the trace dropped; each value within 32 bits.
struct CompiledFor {
  CompiledAssignment::Status status = CompiledAssignment::Status::Unread;
  std::size_t variables = 0;
  std::size_t lists = 0;
  DieTables dieTables;
  Text counter;  // resolved, lower case
  std::size_t slot = 0;
  CompiledAssignment start, end, step;
  bool stepWritten = false;
};

// A PRINT or PRINTNL line without a dice function call, read as the text path reads it: the
// target is the text before the first ",", trimmed and lowered; the rest, trimmed, has its
// names substituted once and is split at its double quotes (a quoted part runs to the next
// quote or to the end). Compiled only when no name stands in a quoted part and every unquoted
// part that is not blank is an expression of the compiled form without dice (on that path a
// part's dice are rolled before its reseed); each such part is its own calculation, with its
// own reseed and its trace dropped, and is written as its value's text. Quoted parts are kept
// without their quotes, blank parts as they are.
struct CompiledPrint {
  struct Piece {
    Text literal;             // a quoted part less its quotes, or a blank part
    bool calculated = false;  // `part` is read, and `literal` is unused
    CompiledAssignment part;
  };
  CompiledAssignment::Status status = CompiledAssignment::Status::Unread;
  std::size_t variables = 0;
  std::size_t lists = 0;
  DieTables dieTables;
  Text target;
  std::vector<Piece> pieces;
};

class CompiledLines {
 public:
  CompiledLines(std::size_t lineCount, bool enabled) : lineCount_(lineCount), enabled_(enabled) {}

  // The compiled form of line `index` (1-based) of the table, an assignment (`condition`
  // false) or the condition of an IF, whose statement text (without its code) is `statement`,
  // when it can run in this pass; nullptr when the line must take the text path this time.
  // Reads the line when it was not read against the tables as they are; changes nothing else.
  // A line read against the tables as they are, with no die types on either side, goes
  // straight to the pass conditions.
  const CompiledAssignment* Ready(std::int32_t index, bool condition, TextView statement,
                                  const VariableTables& tables) {
    if (!enabled_ || lines_.empty()) return Read(index, condition, statement, tables);
    const CompiledAssignment& line = lines_[static_cast<std::size_t>(index - 1)];
    const DieTables& dieTables = CurrentDieTables();
    if (line.status != CompiledAssignment::Status::Compiled ||
        line.variables != tables.VarNames.size() || line.lists != tables.ListNames.size() ||
        !line.noDieTypes || !dieTables.ranges.empty() || !dieTables.lists.empty())
      return Read(index, condition, statement, tables);
    return Passing(line, tables);
  }

  // A stretch of lines begins in which neither the tables, nor the die type tables, nor
  // LongResults change (no line of it declares, defines or sets anything but values).
  void BeginStretch() {
    ++stretch_;
    if (seen_.size() != lines_.size()) seen_.assign(lines_.size(), 0);
  }

  // What RunInStretch did with a line.
  enum class StretchPass : std::uint8_t {
    TextPath,    // nothing: nothing was reseeded or drawn, the line takes the text path
    Ran,         // the line ran
    CallFailed,  // a dice function call failed (RollCalls): the line has failed
  };

  // Ready, RollCalls and Run for a line of the current stretch, `line` as written (its code
  // first): a line handed out once in it goes straight to its pass conditions, and a counted one
  // runs from them at once. When it ran, `value` is what Run returned.
  StretchPass RunInStretch(std::int32_t index, bool condition, const Text& line,
                           VariableTables& tables, Text& log, double& value) {
    const auto at = static_cast<std::size_t>(index - 1);
    const CompiledAssignment* compiled;
    if (at < seen_.size() && seen_[at] == stretch_) {
      const CompiledAssignment& read = lines_[at];
      if (read.counted && !On(CurrentSettings().LongResults)) {
        std::int64_t left = 0, right = 0;
        if (!CountedSides(read, tables.TmpVal.data(), left, right)) return StretchPass::TextPath;
        value = RunCounted(read, tables, left, right);
        return StretchPass::Ran;
      }
      compiled = Passing(read, tables);
    } else {
      compiled = Ready(index, condition, TextView(line).substr(1), tables);
      if (compiled) {
        if (seen_.size() != lines_.size()) seen_.assign(lines_.size(), 0);
        seen_[at] = stretch_;
      }
    }
    if (!compiled) return StretchPass::TextPath;
    // The dice function calls go first, as ProcFunc takes them before the statement; a roll of
    // theirs that a break cut short counts, as on the general way, only through the statement.
    if (compiled->calls != 0) {
      if (!RollCalls(*compiled, log)) return StretchPass::CallFailed;
      RunFlags().rollCut = false;
    }
    value = Run(*compiled, tables, log);
    return StretchPass::Ran;
  }

  // The dice function calls of a line that Ready has just handed out, rolled left to right
  // with their trace lines appended to `log` (with LongResults on, each behind its term's
  // long-results line), as the text path does them before anything else of the line. False
  // when a call failed: `log` then holds only its message, and the line has failed with
  // "<script error>".
  bool RollCalls(const CompiledAssignment& line, Text& log);

  // The compiled form of the FOR line `index`, whose statement text is `statement`, when it can
  // run in this pass; nullptr when it must take the text path this time.
  const CompiledFor* ReadyFor(std::int32_t index, TextView statement, const VariableTables& tables);

  // The compiled form of the PRINT or PRINTNL line `index`, whose statement text as written is
  // `statement`, when it can run in this pass; nullptr when it must take the text path.
  const CompiledPrint* ReadyPrint(std::int32_t index, TextView statement,
                                  const VariableTables& tables);

  // Appends to `out` the text that a line ReadyPrint has just handed out prints (without the
  // line end), calculating its parts in order.
  void RunPrint(const CompiledPrint& print, VariableTables& tables, Text& out);

  // One pass of a line that Ready has just handed out, after RollCalls: one reseed, the dice
  // rolled left to right; the value (-1 or 0 for a comparison) is returned and, for an
  // assignment, stored in the target variable. With LongResults on, the line's trace is
  // appended to `log` as the text path writes it: the margin, each term's long-results line,
  // the "Calc:" line (an IF's written as its "If" line) and a line end.
  double Run(const CompiledAssignment& line, VariableTables& tables, Text& log) {
    if (prepared_ != &line) return RunSteps(line, tables, log);
    prepared_ = nullptr;
    if (!line.counted) {
      Reseed();
      if (!line.condition) tables.TmpVal[line.target] = preparedValue_;
      return preparedValue_;
    }
    // A counted line: its sums less their dice were found with the pass conditions.
    return RunCounted(line, tables, preparedLeft_, preparedRight_);
  }

 private:
  // The line, when its pass conditions hold with the variables and LongResults as they are.
  const CompiledAssignment* Passing(const CompiledAssignment& line, const VariableTables& tables) {
    if (line.counted && !On(CurrentSettings().LongResults))
      return PreparedCounted(line, tables) ? &line : nullptr;
    if (!line.traced && On(CurrentSettings().LongResults)) return nullptr;
    return Prepared(line, tables) ? &line : nullptr;
  }
  // The pass conditions of a counted line run with LongResults off, in Passes' order, its sums
  // less their dice found at once.
  static bool CountedSides(const CompiledAssignment& line, const double* values, std::int64_t& left,
                           std::int64_t& right) {
    if (!CountedValue(line.leftSum, values, 1e15, left)) return false;
    if (line.comparison == Comparison::None) return true;
    // A counted side's first product is its first operand (`rightLead` is 1).
    const CompiledStep& lead = line.right.front();
    if (lead.kind == CompiledStep::Kind::Variable && values[lead.slot] < 0) return false;
    return CountedValue(line.rightSum, values, 1e15, right);
  }
  bool PreparedCounted(const CompiledAssignment& line, const VariableTables& tables) {
    prepared_ = nullptr;
    std::int64_t left = 0, right = 0;
    if (!CountedSides(line, tables.TmpVal.data(), left, right)) return false;
    prepared_ = &line;
    preparedLeft_ = left;
    preparedRight_ = right;
    return true;
  }
  // The pass of a counted line whose sums less their dice are `left` and `right`: the reseed,
  // the dice in order, the value, stored by an assignment.
  static double RunCounted(const CompiledAssignment& line, VariableTables& tables,
                           std::int64_t left, std::int64_t right) {
    Reseed();
    double value;
    if (!line.leftSum.dice.empty()) left += RollCounted(line.left, line.leftSum);
    if (line.comparison == Comparison::None) {
      value = static_cast<double>(left);
    } else {
      if (!line.rightSum.dice.empty()) right += RollCounted(line.right, line.rightSum);
      value = Holds(line.comparison, left, right) ? -1 : 0;
    }
    if (!line.condition) tables.TmpVal[line.target] = value;
    return value;
  }
  // Run for a line whose value is not found yet.
  double RunSteps(const CompiledAssignment& line, VariableTables& tables, Text& log);
  // The dice terms of a counted sum, rolled in order, each total with its sign.
  static std::int64_t RollCounted(const std::vector<CompiledStep>& steps, const SumBound& sum) {
    std::int64_t total = 0;
    for (std::size_t k = 0; k < sum.dice.size(); ++k)
      total +=
          sum.diceSigns[k] * static_cast<std::int64_t>(RollReadTerm(steps[sum.dice[k]].reading));
    return total;
  }

  // Ready's way for a line that is not known to stand as read.
  const CompiledAssignment* Read(std::int32_t index, bool condition, TextView statement,
                                 const VariableTables& tables);
  // The pass conditions of a compiled line, with the variables as they are. A line that draws
  // nothing, run with LongResults off, has its value found as well, for Run to take.
  bool Prepared(const CompiledAssignment& line, const VariableTables& tables);

  std::size_t lineCount_;
  bool enabled_;
  std::vector<std::int64_t> callValues_;  // RollCalls' sums, by the calls' places
  std::vector<Text> callTexts_;           // with LongResults on, RollCalls' kept texts
  std::vector<double> totals_;            // with LongResults on, each term's total in order
  Text trace_;                  // a pass's terms' lines, for a term the engine rolls into a text
  std::vector<char16_t> line_;  // with LongResults on, a pass's trace as it is written
  std::vector<CompiledAssignment> lines_;  // one per line of the table, from the first Ready on
  std::vector<CompiledFor> loops_;         // one per line of the table, from the first ReadyFor on
  std::vector<CompiledPrint> prints_;  // one per line of the table, from the first ReadyPrint on

  // The line whose sums (less their dice) Ready has found, and the sums; or the line whose
  // value Prepared has found, and the value.
  const CompiledAssignment* prepared_ = nullptr;
  std::int64_t preparedLeft_ = 0, preparedRight_ = 0;
  double preparedValue_ = 0;
  std::uint64_t stretch_ = 1;
  std::vector<std::uint64_t> seen_;  // by line, the last stretch in which Ready handed it out
};

}  // namespace zorvane
