#include "engine/calc.h"

#include <vector>

#include "engine/definitions.h"
#include "engine/dice.h"
#include "engine/lists.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/evaluate.h"
#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/number.h"

namespace zorvane {
namespace {

void Reseed() {
  CurrentRandom().Reseed(static_cast<float>(CurrentHost().SecondsSinceMidnight()));
}

// Steps 3 and 4 of a calculation: evaluate, turn a failure into "<calc error>", and write the
// "Calc:" line (no line end of its own).
double Finish(Text& expression, Text& results) {
  const double value = Evaluate(expression);
  if (!expression.empty() && expression[0] == u'%') {
    expression = kCalcErrorMarker;
    return value;
  }
  if (On(CurrentSettings().LongResults)) {
    results += u"Calc: ";
    results += expression;
    results += u"=";
    results += NumberWithBlank(value);
  }
  return value;
}

// A calculation of a text without double quotes.
double CalcUnquoted(Text& expression, Text& results) {
  Reseed();
  GenerateAllDice(expression, results);
  return Finish(expression, results);
}

// The first quoted part of a text: from the first double quote to the next one, or to the end
// of the text when there is no second one.
struct QuoteSplit {
  Text left, quoted, right;
};

QuoteSplit SplitAtQuotes(const Text& text, std::size_t p1) {
  std::size_t p2 = text.find(u'"', p1 + 1);
  if (p2 == kNoPos) p2 = text.size() - 1;
  return {text.substr(0, p1), text.substr(p1, p2 - p1 + 1), text.substr(p2 + 1)};
}

}  // namespace

// A text with quotes is calculated as left, quoted part, right, where left and right are each
// replaced by the value of their own calculation (the right one handling further quotes the
// same way). The chain of right parts is walked iteratively, so any number of quoted parts
// costs no stack; the reseeds and the trace lines that are kept happen in the same order.
double Calc(Text& expression, Text& results) {
  const std::size_t first = expression.find(u'"');
  if (first == kNoPos) return CalcUnquoted(expression, results);
  Reseed();

  std::vector<Text> heads;  // for each level: its left part's value and its quoted part
  Text tail;                // what the innermost right part became
  Text current = expression;
  std::size_t p1 = first;
  for (;;) {
    QuoteSplit split = SplitAtQuotes(current, p1);
    Text scratch;
    Text head;
    if (!split.left.empty()) head = NumberWithBlank(CalcUnquoted(split.left, scratch));
    head += split.quoted;
    heads.push_back(std::move(head));
    if (split.right.empty()) break;
    p1 = split.right.find(u'"');
    if (p1 == kNoPos) {
      tail = NumberWithBlank(CalcUnquoted(split.right, scratch));
      break;
    }
    Reseed();  // the right part's own calculation begins
    current = std::move(split.right);
  }
  // Each inner level is evaluated as its own calculation, innermost first; no dice are rolled
  // on the assembled texts.
  Text assembled = heads.back() + tail;
  for (std::size_t level = heads.size() - 1; level > 0; --level) {
    Text scratch;
    assembled = heads[level - 1] + NumberWithBlank(Finish(assembled, scratch));
  }
  expression = std::move(assembled);
  return Finish(expression, results);
}

void ExpandDice(Text& expression) {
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
  for (std::size_t pos = FindDiceD(expression); pos != kNoPos; pos = FindDiceD(expression, pos + 1)) {
    host.Yield();
    if (const std::size_t length = nameAt(pos)) {
      pos += length - 1;
      continue;
    }
    const bool bare = pos + 1 >= expression.size() || !IsDigit(expression[pos + 1]);
    if (!bare) continue;
    out.append(expression, copied, pos - copied);
    if (!typeHasD) out += u'd';
    out += dieType;
    copied = pos + 1;
  }
  if (copied == 0) return;
  out.append(expression, copied, kNoPos);
  expression = std::move(out);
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
  for (std::size_t v = 0; v < tables.VarNames.size(); ++v) {
    const Text& name = tables.VarNames[v];
    if (name.empty()) continue;
    std::size_t p = FindLower(expression, name, 0);
    if (p == kNoPos) continue;  // most variables of a script are not in a given line
    const Text value = NumberText(tables.TmpVal[v]);
    std::size_t from = 0;
    for (; p != kNoPos; p = FindLower(expression, name, from)) {
      expression.replace(p, name.size(), value);
      from = p + value.size();
    }
  }
  for (std::size_t l = 0; l < tables.ListNames.size(); ++l) {
    const Text reference = tables.ListNames[l] + u"(";
    std::vector<Text> items;
    bool split = false;
    std::size_t from = 0;
    for (std::size_t p = FindLower(expression, reference, from); p != kNoPos;
         p = FindLower(expression, reference, from)) {
      const std::size_t q = expression.find(u')', p);
      if (q == kNoPos) {
        from = p + reference.size();
        continue;
      }
      const std::size_t o = LastOccurrence(q, expression, u"(");
      const int index = ToInt16(ReadNumber(TextView(expression).substr(o + 1, q - o - 1)));
      if (!split) {
        items = SplitText(tables.ListItems[l], kItemSeparator);
        split = true;
      }
      const int n = static_cast<int>(items.size());
      const Text& item = items[static_cast<std::size_t>(index > n ? n : (index < 1 ? 1 : index)) - 1];
      expression.replace(p, q - p + 1, item);
      from = p + item.size();
    }
  }
}

void SplitAssignment(Text& text, Text& name) {
  const std::size_t p = text.find(u'=');
  name = Trim(TextView(text).substr(0, p));
  text = p == kNoPos ? Text() : Trim(TextView(text).substr(p + 1));
}

}  // namespace zorvane
