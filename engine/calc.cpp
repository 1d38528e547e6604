// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "engine/calc.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/definitions.h"
#include "engine/dice.h"
#include "engine/dice_notation.h"
#include "engine/lists.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/evaluate.h"
#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/number.h"

namespace zorvane {

void Reseed() { CurrentRandom().Reseed(static_cast<float>(CurrentHost().SecondsSinceMidnight())); }

namespace {

// Step 4 of a calculation that did not fail: the "Calc:" line (no line end of its own).
double Finished(const Text& expression, double value, Text& results) {
  if (On(CurrentSettings().LongResults)) {
    constexpr TextView kCalcLineStart = u"Calc: ";  // a view: appended without measuring
    results += kCalcLineStart;
    results += expression;
    results.push_back(u'=');
    if (!(value < 0)) results.push_back(u' ');
    AppendNumberText(results, value);
  }
  return value;
}

// Steps 3 and 4 of a calculation: evaluate, turn a failure into "<calc error>", and write the
// "Calc:" line.
double Finish(Text& expression, Text& results) {
  const double value = Evaluate(expression);
  if (!expression.empty() && expression[0] == u'%') {
    expression = kCalcErrorMarker;
    return value;
  }
  return Finished(expression, value, results);
}

// A calculation that a break stopped part way: its values are not whole, and the caller reports
// the break, so nothing of it is kept.
double CutShort(Text& expression) {
  expression = u"0";
  return 0;
}

// A calculation of a text without double quotes.
double CalcUnquoted(Text& expression, Text& results) {
  Reseed();
  GenerateAllDice(expression, results);
  return Finish(expression, results);
}

}  // namespace

double CalcPlanned(std::uint64_t& plan, const Text& text, Text& expression, Text& results) {
  double value = 0;
  if (plan == 0 && text.find(u'"') != kNoPos) {  // a plan is only made of a text without quotes
    expression = text;
    value = Calc(expression, results);
  } else {
    Reseed();
    double total = 0;
    // A whole number from 0 to 10^15 is its own canonical text, which Evaluate reads back as
    // exactly that number and leaves as it is.
    if (GeneratePlannedDice(plan, text, expression, results, total) && !std::signbit(total) &&
        total < 1e15 && total == static_cast<double>(static_cast<std::int64_t>(total)))
      return Finished(expression, total, results);
    value = Finish(expression, results);
  }
  if (expression != kCalcErrorMarker && expression != kErrorMarker) {
    expression.clear();
    AppendNumberText(expression, value);
  }
  return value;
}

// A text with quotes is calculated as left, quoted part, right, where left and right are each
// replaced by the value of their own calculation (the right one handling further quotes the
// same way). The chain of right parts is walked iteratively, so any number of quoted parts
// costs no stack; the reseeds and the trace lines that are kept happen in the same order.
double Calc(Text& expression, Text& results) {
  std::size_t p1 = expression.find(u'"');
  if (p1 == kNoPos) return CalcUnquoted(expression, results);
  Reseed();
  // Each level yields, so that a line of many quoted parts stops at a break as a long roll does.
  Host& host = CurrentHost();
  ScriptFlags& flags = RunFlags();
  const auto cut = [&] {
    host.Yield();
    return BreakCutsRoll(flags);
  };

  // The levels are walked as positions in the one text, so that each character is copied a
  // bounded number of times however many quoted parts the text holds.
  const Text& text = expression;
  std::vector<Text> heads;  // for each level: its left part's value and its quoted part
  Text tail;                // what the innermost right part became
  std::size_t from = 0;     // where the current level's text begins
  for (;;) {
    if (cut()) return CutShort(expression);
    // The quoted part runs to the next double quote, or to the end of the text.
    std::size_t p2 = text.find(u'"', p1 + 1);
    if (p2 == kNoPos) p2 = text.size() - 1;
    Text scratch;
    Text head;
    if (p1 > from) {
      Text left = text.substr(from, p1 - from);
      head = NumberWithBlank(CalcUnquoted(left, scratch));
    }
    head.append(text, p1, p2 - p1 + 1);
    heads.push_back(std::move(head));
    from = p2 + 1;
    if (from >= text.size()) break;
    p1 = text.find(u'"', from);
    if (p1 == kNoPos) {
      Text right = text.substr(from);
      tail = NumberWithBlank(CalcUnquoted(right, scratch));
      break;
    }
    Reseed();  // the right part's own calculation begins
  }
  // Each inner level is evaluated as its own calculation, innermost first; no dice are rolled
  // on the assembled texts.
  Text assembled = heads.back() + tail;
  for (std::size_t level = heads.size() - 1; level > 0; --level) {
    if (cut()) return CutShort(expression);
    Text scratch;
    assembled = heads[level - 1] + NumberWithBlank(Finish(assembled, scratch));
  }
  expression = std::move(assembled);
  return Finish(expression, results);
}

bool ExpandDice(Text& expression) {
  const Settings& settings = CurrentSettings();
  const DieTables& tables = CurrentDieTables();
  const Text& dieType = settings.DieType;
  const bool typeHasD = !dieType.empty() && LowerChar(dieType[0]) == u'd';
  // The length of the die type name that starts at pos, 0 when none does.
  auto nameAt = [&](std::size_t pos) -> std::size_t {
    for (const Define& range : tables.ranges)
      if (NameAt(expression, pos, range.Name)) return range.Name.size();
    for (const DefSeq& list : tables.lists)
      if (NameAt(expression, pos, list.Name)) return list.Name.size();
    return 0;
  };
  // One pass: the scan goes on behind each die type name, written or inserted, so that a "d"
  // inside a name ('dFudge', 'dd') is never taken for a bare one.
  Host& host = CurrentHost();
  Text out;
  std::size_t copied = 0;
  for (std::size_t pos = FindDiceD(expression); pos != kNoPos;
       pos = FindDiceD(expression, pos + 1)) {
    host.Yield();
    if (const std::size_t length = nameAt(pos)) {
      pos += length - 1;
      continue;
    }
    // A term's notation ("d%", "dF", "4d6dl1") is read whole, so that neither its sides nor
    // the "d" of a drop are taken for a bare "d".
    DiceNotation notation;
    const std::size_t end = ReadDiceNotation(expression, pos, notation);
    const bool bare = (pos + 1 >= expression.size() || !IsDigit(expression[pos + 1])) &&
                      notation.sides == DiceNotation::Sides::Digits;
    if (bare) {
      out.append(expression, copied, pos - copied);
      if (!typeHasD) out += u'd';
      out += dieType;
      copied = pos + 1;
    }
    pos = end;
  }
  if (copied == 0) return false;
  out.append(expression, copied, kNoPos);
  expression = std::move(out);
  return true;
}

namespace {

// Applies `unquoted` to every stretch of the text outside double-quoted parts (a quoted part
// runs from a double quote to the next one, or to the end of the text).
template <typename Apply>
void OutsideQuotes(Text& text, Apply unquoted) {
  Text out;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t p1 = text.find(u'"', from);
    if (p1 == kNoPos) {
      Text part = text.substr(from);
      unquoted(part);
      out += part;
      break;
    }
    if (p1 > from) {
      Text part = text.substr(from, p1 - from);
      unquoted(part);
      out += part;
    }
    std::size_t p2 = text.find(u'"', p1 + 1);
    if (p2 == kNoPos) p2 = text.size() - 1;
    out.append(text, p1, p2 - p1 + 1);
    from = p2 + 1;
  }
  text = std::move(out);
}

}  // namespace

void ExpandAllDice(Text& expression) {
  if (expression.find(u'"') == kNoPos) {
    ExpandDice(expression);
    return;
  }
  OutsideQuotes(expression, [](Text& part) { ExpandDice(part); });
}

void CalcAroundQuotes(Text& expression) {
  auto calculate = [](Text& part) {
    if (Trim(part).empty()) return;
    Text scratch;
    GenerateAllDice(part, scratch);
    part = NumberText(Calc(part, scratch));
  };
  if (expression.find(u'"') == kNoPos) {
    calculate(expression);
    return;
  }
  OutsideQuotes(expression, calculate);
}

void ReplaceVars(Text& expression, const VariableTables& tables) {
  ReplaceVariableNames(expression, tables,
                       [&](std::size_t v) { return NumberText(tables.TmpVal[v]); });
  // Every list reference holds "(": a text without one refers to no list, however many lists
  // a script has made, and is left as it is.
  if (tables.ListNames.empty() || expression.find(u'(') == kNoPos) return;
  Text out;
  Text reference;
  PassNamesInOrder(
      expression, tables.ListNames, [&](std::size_t l, Text& text, std::vector<Stretch>& inserted) {
        reference.assign(tables.ListNames[l]);
        reference += u'(';
        std::size_t p = FindLower(text, reference);
        if (p == kNoPos) return NamePass::Unchanged;
        const ItemList& items = tables.ListItems[l];
        const int n = static_cast<int>(items.size());
        out.clear();
        std::size_t copied = 0;
        for (; p != kNoPos; p = FindLower(text, reference, copied)) {
          // With no ")" behind this reference there is none behind any later one either: the
          // rest of the text is left as it is.
          const std::size_t q = text.find(u')', p);
          if (q == kNoPos) break;
          // The last "(" before q is this reference's own or one behind it, never one in the part
          // already written.
          const std::size_t o = LastOccurrence(q, text, u"(");
          const int index = ToInt16(ReadNumber(TextView(text).substr(o + 1, q - o - 1)));
          out.append(text, copied, p - copied);
          const std::size_t start = out.size();
          if (n > 0)
            out += items[static_cast<std::size_t>(index > n ? n : (index < 1 ? 1 : index)) - 1];
          inserted.push_back({start, out.size() - start});
          copied = q + 1;
        }
        if (copied == 0) return NamePass::Unchanged;
        out.append(text, copied, kNoPos);
        text.swap(out);
        return NamePass::Changed;
      });
}

void SplitAssignment(Text& text, Text& name) {
  const std::size_t p = text.find(u'=');
  name = Trim(TextView(text).substr(0, p));
  text = p == kNoPos ? Text() : Trim(TextView(text).substr(p + 1));
}

}  // namespace zorvane
