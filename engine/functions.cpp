// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "engine/functions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <new>
#include <variant>
#include <vector>

#include "engine/calc.h"
#include "engine/dice.h"
#include "engine/lists.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/evaluate.h"
#include "evaluate/failure.h"
#include "evaluate/number.h"

namespace zorvane {
namespace {

const Text kLineEnd = u"\r\n";

// A line of at most kMaxTextLength characters holds fewer calls than this, since a call takes
// at least four. More calls in one line can only come from outcomes that bring calls back into
// it (list items that hold calls), which would never end.
constexpr int kMaxCallsPerLine = static_cast<int>(kMaxTextLength / 4) + 1;

// How a function reads its arguments.
enum class Arguments {
  Count,      // a number rounded to a 16-bit integer, then dice: "@best(3, 4d6)"
  CountList,  // a count, then a list's name whose items are the dice: "@bestlist(3, stats)"
  Real,       // a number as written, then dice: "@llimit(2.5, 1d6)"
  LowHigh,    // two numbers, and exactly two commas: "@cap(2, 5, 4d6)"
  Dice,       // the dice only, which must hold a dice term: "@wild(2d6)"
};

struct NumberCall {
  std::vector<double> numbers;  // in the order written
  Text dice;                    // what follows the number arguments' commas, untrimmed
};

// The values of a dice text, as "-" signs written as "+-", splitting at "+" and removing the
// empty entries give them, but read in place: a call over millions of dice holds no text per
// die. Each value is a view into the text, a value after a "-" beginning with it.
class DiceValues {
 public:
  // A text without any value fails as the rules' Squish does.
  explicit DiceValues(TextView dice) : dice_(dice) {
    ForEach([&](TextView) { ++count_; });
    if (count_ == 0) RaiseInvalidCall(u"Subscript out of range");
  }

  // Calls visit(value) for each value in order.
  template <class Visit>
  void ForEach(Visit visit) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= dice_.size(); ++i) {
      if (i < dice_.size() && dice_[i] != u'+' && dice_[i] != u'-') continue;
      if (i > start) visit(dice_.substr(start, i - start));
      start = i < dice_.size() && dice_[i] == u'+' ? i + 1 : i;
    }
  }

  std::size_t Count() const { return count_; }
  // The length of the dice text, in UTF-16 units.
  std::size_t Length() const { return dice_.size(); }

 private:
  TextView dice_;
  std::size_t count_ = 0;
};

// Appends the kept values, each as "+" and the value, in the order they are taken.
using KeepRule = void (*)(const DiceValues& values, const std::vector<double>& numbers, Text& kept);
// Brings a total into the limits.
using LimitRule = double (*)(double total, const std::vector<double>& numbers);
// Rolls the expanded dice text (which holds a dice term), appends the trace (headed by the
// label) and returns the outcome.
using WildRule = Text (*)(TextView label, const Text& dice, Text& results);

// What a function does with its dice: keeps or caps single dice, limits the total, or rolls
// wild.
using Rule = std::variant<KeepRule, LimitRule, WildRule>;

// How a function of the kind reads its arguments.
constexpr Arguments ArgumentsOf(DiceFunctionKind kind) {
  switch (kind) {
    case DiceFunctionKind::KeepHighest:
    case DiceFunctionKind::KeepLowest:
    case DiceFunctionKind::CapLow:
    case DiceFunctionKind::CapHigh: return Arguments::Count;
    case DiceFunctionKind::KeepHighestOfList: return Arguments::CountList;
    case DiceFunctionKind::LimitLow:
    case DiceFunctionKind::LimitHigh: return Arguments::Real;
    case DiceFunctionKind::CapBoth:
    case DiceFunctionKind::LimitBoth: return Arguments::LowHigh;
    case DiceFunctionKind::WildRoll:
    case DiceFunctionKind::WildDie:
    case DiceFunctionKind::WildDice: return Arguments::Dice;
  }
  return Arguments::Dice;
}

// One dice function. A call "name(...)" reads its arguments as its kind says, applies `rule`
// (the kind's rule) and writes a trace line headed by `label`.
struct DiceFunction {
  DiceFunctionEntry entry;
  TextView usage;  // follows the name in capitals in the error messages
  TextView label;
  Rule rule;
  TextView name = entry.name;  // looked up exactly
  Arguments form = ArgumentsOf(entry.kind);
};

void Fail(const DiceFunction& self, TextView description, Text& line, Text& results) {
  results = u"Error: " + Text(description) + kLineEnd + Upper(self.name) + Text(self.usage);
  line = kScriptErrorMarker;
}

// Makes room in `results` for a trace line that holds texts of `length` units besides its margin,
// label and numbers, so that a line over millions of dice is not copied as it grows.
void ReserveLine(Text& results, std::size_t length) {
  constexpr std::size_t kLineSlack = 256;
  results.reserve(results.size() + length + kLineSlack);
}

// Closes a trace line with the outcome: "(" + outcome + ")" and a line end.
void AppendOutcome(const Text& outcome, Text& results) {
  results.reserve(results.size() + outcome.size() + 2 + kLineEnd.size());
  results += u'(';
  results += outcome;
  results += u')';
  results += kLineEnd;
}

// Runs a handler's body, turning every run-time failure into the handler's error message.
template <class Body>
void RunHandler(const DiceFunction& self, Text& line, Text& results, Body body) {
  struct Depth {
    int& nesting = CurrentEngineState().functionNesting;
    Depth() { ++nesting; }
    ~Depth() { --nesting; }
  } depth;
  const bool outermost = depth.nesting == 1;
  try {
    if (depth.nesting > kMaxNesting) RaiseNestingTooDeep();
    body();
  } catch (const RunTimeError& failure) {
    // Nesting too deep unwinds to the outermost handler, which reports it: reported where it
    // happens, each enclosing call would replace the message by what it finds in its
    // "<script error>" arguments ("missing comma").
    if (failure.kind == RunTimeError::Kind::NestingTooDeep && !outermost) throw;
    Fail(self, failure.description, line, results);
  } catch (const std::bad_alloc&) {
    Fail(self, kOutOfMemoryDescription, line, results);
  }
}

// ---- The nine functions with number arguments ----

// The common frame: finds the call, replaces the calls nested in its arguments, checks the
// commas, substitutes variables and reads the number arguments. `ownPart` rolls the dice
// (appending its trace) and returns the outcome that takes the call's place.
template <class OwnPart>
void NumberFrame(const DiceFunction& self, Text& line, Text& results, const VariableTables& tables,
                 OwnPart ownPart) {
  const Arguments form = self.form;
  RunHandler(self, line, results, [&] {
    Text left, args, right;
    BreakOutArgs(line, self.name, left, args, right);
    ProcFunc(args, results, tables);
    const int commas = CountOccurrences(args, u",");
    if (form == Arguments::LowHigh ? commas != 2 : commas < 1) {
      Fail(self, u"missing comma", line, results);
      return;
    }
    ReplaceVars(args, tables);
    // The commas were counted before ReplaceVars, and a list reference such as 'stats(1,2)'
    // takes its comma away again.
    NumberCall call;
    if (form == Arguments::LowHigh) {
      const std::vector<Text> parts = SplitText(args, u',');
      if (parts.size() < 3) RaiseInvalidCall(u"Subscript out of range");
      call.numbers = {ReadNumber(parts[0]), ReadNumber(parts[1])};
      call.dice = parts[2];
    } else {
      const std::size_t comma = Find(args, u',');
      if (comma == kNoPos) RaiseInvalidCall();
      double number = ReadNumber(TextView(args).substr(0, comma));
      if (form == Arguments::Count || form == Arguments::CountList) number = ToInt16(number);
      call.numbers = {number};
      call.dice = args.substr(comma + 1);
    }
    line = left + ownPart(call) + right;
  });
}

void Keep(Text& kept, TextView value) {
  kept += u'+';
  kept += value;
}

// A value with the text that NumberText gives for it: two values of one number have the same
// text when both are canonical. Every rolled die is; only text written in the call is not.
bool IsCanonical(TextView value, double number) {
  if (!value.empty() && value.size() < 16 && value[0] != u'0') {
    const std::size_t digits = value[0] == u'-' ? 1 : 0;
    if (value.size() > digits && value[digits] != u'0' &&
        std::all_of(value.begin() + static_cast<std::ptrdiff_t>(digits), value.end(), IsDigit))
      return true;
  }
  return NumberText(number) == value;
}

// The count values that sort last (`highest`) or first in the rules' order, in the rules' order
// of taking them: all values, in their order, when there are no more than count.
//
// The rules sort all values with SortByValue, which is not stable: between values of one number
// it decides which come first. That choice is seen only where two such values differ in text
// ("6" and "06"). So the values are selected apart, holding count of them; only when a value of
// the kept numbers has a text that another value of its number does not share are all values
// sorted as the rules do.
void KeepExtreme(const DiceValues& values, std::ptrdiff_t count, bool highest, Text& kept) {
  const std::size_t n = values.Count();
  if (static_cast<std::ptrdiff_t>(n) <= count) {
    values.ForEach([&](TextView value) { Keep(kept, value); });
    return;
  }
  struct Chosen {
    double number;
    TextView text;
  };
  // `before(a, b)`: a is taken before b. The heap's front is the chosen value taken last.
  const auto before = [highest](const Chosen& a, const Chosen& b) {
    return highest ? a.number > b.number : a.number < b.number;
  };
  std::vector<Chosen> chosen;
  std::vector<Chosen> odd;  // the values that are not canonical
  const auto size = static_cast<std::size_t>(std::max<std::ptrdiff_t>(count, 0));
  chosen.reserve(size);
  values.ForEach([&](TextView text) {
    const Chosen value{ReadNumber(text), text};
    if (!IsCanonical(text, value.number)) odd.push_back(value);
    if (size == 0) return;
    if (chosen.size() < size) {
      chosen.push_back(value);
      std::push_heap(chosen.begin(), chosen.end(), before);
    } else if (before(value, chosen.front())) {
      std::pop_heap(chosen.begin(), chosen.end(), before);
      chosen.back() = value;
      std::push_heap(chosen.begin(), chosen.end(), before);
    }
  });
  if (size == 0) return;
  // Every number from the last kept one on is kept, so its values must share one text.
  const double last = chosen.front().number;
  const auto keptNumber = [&](double number) { return !before({last, {}}, {number, {}}); };
  std::vector<Chosen> doubtful;
  for (const Chosen& value : odd)
    if (keptNumber(value.number)) doubtful.push_back(value);
  const auto byNumber = [](const Chosen& a, const Chosen& b) { return a.number < b.number; };
  std::sort(doubtful.begin(), doubtful.end(), byNumber);
  bool shared = true;
  if (!doubtful.empty()) {
    values.ForEach([&](TextView text) {
      if (!shared) return;
      const Chosen value{ReadNumber(text), text};
      // The doubtful values are values too: all values of a number share one text when each
      // has the text of the first doubtful value of its number (one search per value, where
      // comparing with every doubtful value of the number grew with its square).
      const auto first = std::lower_bound(doubtful.begin(), doubtful.end(), value, byNumber);
      if (first != doubtful.end() && !byNumber(value, *first) && first->text != text)
        shared = false;
    });
  }
  if (!shared) {
    std::vector<Text> all;
    values.ForEach([&](TextView value) { all.emplace_back(value); });
    SortByValue(all);
    for (std::size_t i = 0; i < size; ++i) Keep(kept, all[highest ? n - 1 - i : i]);
    return;
  }
  std::sort_heap(chosen.begin(), chosen.end(), before);
  for (const Chosen& value : chosen) Keep(kept, value.text);
}

// The count highest values, highest first.
void KeepHighest(const DiceValues& values, const std::vector<double>& numbers, Text& kept) {
  KeepExtreme(values, static_cast<std::ptrdiff_t>(numbers[0]), true, kept);
}

// The count lowest values, lowest first.
void KeepLowest(const DiceValues& values, const std::vector<double>& numbers, Text& kept) {
  KeepExtreme(values, static_cast<std::ptrdiff_t>(numbers[0]), false, kept);
}

// Every value in order; one below `low` (when given) becomes low's canonical text, then one
// above `high` (when given) becomes high's. The low cap comes first, so a low cap above the high
// one leaves every value at high.
void CapValues(const DiceValues& values, const double* low, const double* high, Text& kept) {
  const Text lowText = low ? NumberText(*low) : Text();
  const Text highText = high ? NumberText(*high) : Text();
  const double lowRead = ReadNumber(lowText);
  kept.reserve(kept.size() + values.Length());
  values.ForEach([&](TextView value) {
    double number = ReadNumber(value);
    if (low && number < *low) {
      value = lowText;
      number = lowRead;
    }
    if (high && number > *high) value = highText;
    Keep(kept, value);
  });
}

void CapBoth(const DiceValues& values, const std::vector<double>& numbers, Text& kept) {
  CapValues(values, &numbers[0], &numbers[1], kept);
}

void CapLow(const DiceValues& values, const std::vector<double>& numbers, Text& kept) {
  CapValues(values, &numbers[0], nullptr, kept);
}

void CapHigh(const DiceValues& values, const std::vector<double>& numbers, Text& kept) {
  CapValues(values, nullptr, &numbers[0], kept);
}

// Rolls the dice into single values and keeps some of them. Trace: margin, 'Best(3,+3+5+2+6)=',
// '(+6+5+3)', line end. The outcome is the kept text, signs folded: '+6+5+3'. A dice text with
// no value at all fails in Squish.
// KeepSingleDice from the dice text after ReplaceDice on.
Text KeepRolled(TextView label, const std::vector<double>& numbers, Text dice, KeepRule keep,
                Text& results) {
  FoldSigns(dice);
  Text kept;
  keep(DiceValues(dice), numbers, kept);
  FoldSigns(kept);
  ReserveLine(results, dice.size() + kept.size());
  AppendMargin(results);
  results += label;
  results += u'(';
  for (double number : numbers) results += NumberText(number) + u',';
  results += dice;
  results += u")=";
  AppendOutcome(kept, results);
  return kept;
}

Text KeepSingleDice(TextView label, const NumberCall& call, KeepRule keep, Text& results) {
  Text dice = call.dice;
  ExpandAllDice(dice);
  ReplaceDice(dice, results);
  return KeepRolled(label, call.numbers, std::move(dice), keep, results);
}

// "@bestlist" takes its dice from the list whose name is the argument (trimmed, either case):
// the items joined with nothing between them. With no such list the name itself is the dice.
Text ListDice(const Text& argument, const VariableTables& tables) {
  const Text name = Lower(Trim(argument));
  // List names are kept in lower case.
  const std::size_t slot = FindList(tables, name);
  if (slot != kNoPos && slot < tables.ListItems.size()) return Join(tables.ListItems[slot], u"");
  return name;
}

void SingleDice(const DiceFunction& self, KeepRule keep, Text& line, Text& results,
                const VariableTables& tables) {
  NumberFrame(self, line, results, tables, [&](NumberCall& call) {
    if (self.form == Arguments::CountList) call.dice = ListDice(call.dice, tables);
    return KeepSingleDice(self.label, call, keep, results);
  });
}

// The low limit is applied first, as with CapBoth.
double LimitBoth(double total, const std::vector<double>& numbers) {
  if (total < numbers[0]) total = numbers[0];
  if (total > numbers[1]) total = numbers[1];
  return total;
}

double LimitLow(double total, const std::vector<double>& numbers) {
  return total < numbers[0] ? numbers[0] : total;
}

double LimitHigh(double total, const std::vector<double>& numbers) {
  return total > numbers[0] ? numbers[0] : total;
}

// Calculates the dice's total and limits it. Trace: the dice's own lines and the "Calc:" line
// (closed here), then margin, 'Limit(5, 10, 14)=10', line end. The outcome is the canonical
// text of the limited total.
void TotalLimit(const DiceFunction& self, LimitRule limit, Text& line, Text& results,
                const VariableTables& tables) {
  NumberFrame(self, line, results, tables, [&](const NumberCall& call) {
    Text dice = call.dice;
    ExpandAllDice(dice);
    ReplaceDice(dice, results);
    const double total = Calc(dice, results);
    if (On(CurrentSettings().LongResults)) results += kLineEnd;
    AppendMargin(results);
    results += Text(self.label) + u'(';
    for (double number : call.numbers) results += NumberText(number) + u", ";
    results += NumberText(total) + u")=";
    Text outcome = NumberText(limit(total, call.numbers));
    results += outcome + kLineEnd;
    return outcome;
  });
}

// ---- The three wild functions ----

// A wild roll that can only show its maximum ('@wild(1d1)', a die type whose lowest value is
// its highest) would roll again forever. The wild calls of one line share kWildRerollLimit
// re-rolls, nested calls included: with a bound per call, an outer call would roll the long
// outcome of an inner one (a thousand totals) again a thousand times, and each level of
// nesting would multiply the work. Once the line's re-rolls are spent the dice stop exploding
// and keep what they rolled, and this line, after the function's own trace line, says so
// (once per stopped die): margin, "Wild dice stopped after 1000 re-rolls", line end.
void NoteRerollLimit(Text& results) {
  AppendMargin(results);
  results += u"Wild dice stopped after " + NumberText(kWildRerollLimit) + u" re-rolls" + kLineEnd;
}

// Takes one re-roll from the line's share; false when none is left.
bool TakeReroll() {
  int& rerolls = CurrentEngineState().wildRerolls;
  if (rerolls >= kWildRerollLimit) return false;
  ++rerolls;
  return true;
}

// The common frame: finds the call, replaces the calls nested in its arguments, substitutes
// variables and expands bare "d"s; arguments without a dice term fail.
void WildFrame(const DiceFunction& self, WildRule roll, Text& line, Text& results,
               const VariableTables& tables) {
  RunHandler(self, line, results, [&] {
    Text left, dice, right;
    BreakOutArgs(line, self.name, left, dice, right);
    ProcFunc(dice, results, tables);
    ReplaceVars(dice, tables);
    ExpandAllDice(dice);
    if (!HasDice(dice)) {
      Fail(self, u"you must roll dice to do wild dice", line, results);
      return;
    }
    line = left + roll(self.label, dice, results) + right;
  });
}

// The highest total the dice can reach; a subtracted term counts with its lowest total
// ('2d6-1d4' gives 11). BreakOutDice finds the term at the "d" that HasDice finds, so every
// round replaces one term by a number.
double HighestTotal(Text dice) {
  while (HasDice(dice)) {
    Text left, term, right;
    BreakOutDice(dice, left, term, right);
    const double extreme = EndsWith(left, u"-") ? GetMinResult(term) : GetMaxResult(term);
    dice = left + u'+' + NumberText(extreme) + right;
  }
  Text scratch;
  return Calc(dice, scratch);
}

// The total of one roll of every term; the terms' long-results lines go to `results`.
double RollTotal(Text dice, Text& results) {
  while (HasDice(dice)) {
    Text left, term, right;
    BreakOutDice(dice, left, term, right);
    GenerateAllDice(term, results);
    dice = left + term + right;
  }
  dice = Trim(dice);
  Text scratch;
  return Calc(dice, scratch);
}

// "@wild": the whole roll again while its total is the highest possible. The outcome is the
// totals as a sum, signs folded: '+12+12+5'.
Text RollWild(TextView label, const Text& dice, Text& results) {
  const double highest = HighestTotal(dice);
  Text rolls;
  bool stopped = false;
  for (;;) {
    const double total = RollTotal(dice, results);
    rolls += u'+' + NumberText(total);
    if (total != highest) break;
    if (!TakeReroll()) {
      stopped = true;
      break;
    }
  }
  FoldSigns(rolls);
  AppendMargin(results);
  results += Text(label) + u'(' + dice + u")=(" + rolls + u')' + kLineEnd;
  if (stopped) NoteRerollLimit(results);
  return rolls;
}

// The die type of the first term as a one-die term: "d6" for '3d6+1', 'dF' for '2dF'.
Text WildDie(const Text& dice) {
  Text wild = GetDieType(dice);
  if (!HasDice(wild)) wild.insert(0, u"d");
  return wild;
}

// Rolls the first dice term only (the rest of the dice text is not used) and returns its rolls
// text: "+" before each roll. Its entries are its pieces between "+" signs (as SplitText gives
// them), entry 0 the empty text before the first "+".
Text RollFirstTerm(const Text& dice, Text& results) {
  Text rolls, detail;
  LongGenDice(dice, rolls, detail);
  if (On(CurrentSettings().LongResults)) {
    AppendMargin(results);
    results += detail;
  }
  return rolls;
}

// Calls visit(entry, start) for each entry of a rolls text, `start` being where it begins.
template <class Visit>
void ForEachEntry(TextView rolls, Visit visit) {
  std::size_t start = 0;
  for (std::size_t plus = rolls.find(u'+'); plus != kNoPos; plus = rolls.find(u'+', start)) {
    visit(rolls.substr(start, plus - start), start);
    start = plus + 1;
  }
  visit(rolls.substr(start), start);
}

// "@swwild": the last die is the wild die. On its maximum it rolls again, and so does each new
// wild die on its maximum; on its minimum it and the highest other die (the last rolled among
// equals) count 0. The outcome is the entries joined by "+", signs not folded: '+4+2+6+6+3'.
Text RollSWWild(TextView label, const Text& dice, Text& results) {
  const Text wild = WildDie(dice);
  const double top = GetMaxResult(wild);
  const double bottom = GetMinResult(wild);
  Text expr = RollFirstTerm(dice, results);
  AppendMargin(results);
  results += Text(label) + u'(' + dice + u")=";
  bool stopped = false;
  // With no die rolled there is only the empty entry 0, and no wild die.
  const std::size_t lastPlus = expr.rfind(u'+');
  if (lastPlus != kNoPos) {
    const std::size_t wildDie = lastPlus + 1;  // where the last entry begins
    const double rolled = ReadNumber(TextView(expr).substr(wildDie));
    if (rolled == top) {
      for (double last = rolled; last == top;) {
        if (!TakeReroll()) {
          stopped = true;
          break;
        }
        Text rolls, scratch;
        LongGenDice(wild, rolls, scratch);
        const TextView entry =
            StartsWith(rolls, u"+") ? TextView(rolls).substr(1) : TextView(rolls);
        expr += u'+';
        expr += entry;
        last = ReadNumber(entry);
      }
    } else if (rolled == bottom) {
      // The highest other die, the last rolled among equals (entry 0, being empty, counts 0).
      std::size_t highest = 0, highestLength = 0;
      double highestValue = 0;
      bool found = false;
      ForEachEntry(TextView(expr).substr(0, lastPlus), [&](TextView entry, std::size_t start) {
        const double value = ReadNumber(entry);
        if (!found || value >= highestValue) {
          found = true;
          highest = start;
          highestLength = entry.size();
          highestValue = value;
        }
      });
      expr.replace(wildDie, kNoPos, u"0");
      expr.replace(highest, highestLength, u"0");
    }
  }
  AppendOutcome(expr, results);
  if (stopped) NoteRerollLimit(results);
  return expr;
}

// "@wilddice": every die on its maximum rolls again and adds the new roll, which may explode
// in turn. The outcome is the entries joined by "+", signs not folded: '+6+2+3'.
Text RollWildDice(TextView label, const Text& dice, Text& results) {
  const Text wild = WildDie(dice);
  const double top = GetMaxResult(wild);
  Text rolls = RollFirstTerm(dice, results);
  AppendMargin(results);
  results += Text(label) + u'(' + dice + u")=";
  int stopped = 0;
  Text expr;
  expr.reserve(rolls.size() + rolls.size() / 4);  // a d6 adds a sixth of its dice again
  ForEachEntry(rolls, [&](TextView entry, std::size_t start) {
    if (start > 0) expr += u'+';
    expr += entry;
    // The empty text before the first "+" is no die, also when the top face is 0.
    if (entry.empty()) return;
    for (double current = ReadNumber(entry); current == top;) {
      if (!TakeReroll()) {
        ++stopped;
        break;
      }
      Text term = wild, scratch;
      expr += u'+';
      const std::size_t at = expr.size();
      AppendNumberText(expr, GetDieResult(term, scratch));
      current = ReadNumber(TextView(expr).substr(at));
    }
  });
  rolls = Text();
  AppendOutcome(expr, results);
  for (int i = 0; i < stopped; ++i) NoteRerollLimit(results);
  return expr;
}

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Clang 14 does not deduce an aggregate's template arguments by itself.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

using Kind = DiceFunctionKind;
constexpr DiceFunction kFunctions[] = {
    {{u"@lcap", Kind::CapLow}, u"(lower capval, dieroll)", u"LCap", KeepRule{CapLow}},
    {{u"@ucap", Kind::CapHigh}, u"(capval, dieroll)", u"UCap", KeepRule{CapHigh}},
    {{u"@cap", Kind::CapBoth}, u"(low capval, high capval, dieroll)", u"Cap", KeepRule{CapBoth}},
    {{u"@wild", Kind::WildRoll}, u"(dieroll)", u"Wild", WildRule{RollWild}},
    {{u"@swwild", Kind::WildDie}, u"(dieroll)", u"SWWild", WildRule{RollSWWild}},
    {{u"@wilddice", Kind::WildDice}, u"(dieroll)", u"WildDice", WildRule{RollWildDice}},
    {{u"@best", Kind::KeepHighest}, u"(num, dieroll)", u"Best", KeepRule{KeepHighest}},
    {{u"@worst", Kind::KeepLowest}, u"(num, dieroll)", u"Worst", KeepRule{KeepLowest}},
    {{u"@llimit", Kind::LimitLow}, u"(lower limit, dieroll)", u"LLimit", LimitRule{LimitLow}},
    {{u"@ulimit", Kind::LimitHigh}, u"(upper limit, dieroll)", u"ULimit", LimitRule{LimitHigh}},
    {{u"@limit", Kind::LimitBoth},
     u"(lower limit, upper limit, dieroll)",
     u"Limit",
     LimitRule{LimitBoth}},
    {{u"@bestlist", Kind::KeepHighestOfList}, u"(num, listname)", u"Best", KeepRule{KeepHighest}},
};

// The entries, in the table's order, for DiceFunctions().
constexpr auto kEntries = [] {
  std::array<DiceFunctionEntry, std::size(kFunctions)> entries{};
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = kFunctions[i].entry;
  return entries;
}();

// Replaces the first call of `function.name` in the line by its outcome and appends its trace
// to `results`. On a failure the line becomes "<script error>" and `results` holds only the
// message. Only the nesting bound's NestingTooDeep leaves it, and never the outermost call.
void CallFunction(const DiceFunction& function, Text& line, Text& results,
                  const VariableTables& tables) {
  std::visit(Overloaded{
                 [&](KeepRule keep) { SingleDice(function, keep, line, results, tables); },
                 [&](LimitRule limit) { TotalLimit(function, limit, line, results, tables); },
                 [&](WildRule roll) { WildFrame(function, roll, line, results, tables); },
             },
             function.rule);
}

const DiceFunction* FindFunction(TextView name) {
  for (const DiceFunction& function : kFunctions)
    if (function.name == name) return &function;
  return nullptr;
}

void FailLine(TextView what, Text& line, Text& results) {
  results = u"Error: " + Text(what) + u" in line:" + kLineEnd + line;
  line = kScriptErrorMarker;
}

}  // namespace

std::span<const DiceFunctionEntry> DiceFunctions() { return kEntries; }

std::vector<TextView> DiceFunctionNames() {
  std::vector<TextView> names;
  for (const DiceFunctionEntry& entry : kEntries) names.push_back(entry.name);
  return names;
}

void ProcFunc(Text& line, Text& results, const VariableTables& tables) {
  // Outside every handler this is a line of its own, with the whole re-roll share.
  if (CurrentEngineState().functionNesting == 0) CurrentEngineState().wildRerolls = 0;
  // The line is rewritten in one pass, each handler given only its own call: `done` is the
  // rewritten line before line[from], finished except that a later call's left part may trim
  // its trailing blanks. It holds no "@": an outcome that brings a call back is put in front of
  // the rest instead. So many calls cost the line's length once, not once per call.
  Text done;
  std::size_t from = 0;
  int calls = 0;
  const auto fail = [&](TextView what) {
    done.append(line, from);
    line = std::move(done);
    FailLine(what, line, results);
  };
  for (std::size_t at = Find(line, u'@', from); at != kNoPos; at = Find(line, u'@', from)) {
    const std::size_t paren = Find(line, u'(', at);
    if (paren == kNoPos) return fail(u"@ found without (");
    if (++calls > kMaxCallsPerLine) return fail(u"too many function calls");
    const DiceFunction* function = FindFunction(Lower(Trim(TextView(line).substr(at, paren - at))));
    if (function == nullptr) return fail(u"function not found");
    // The left part, trimmed: the line's leading blanks, and the blanks before the call.
    std::size_t begin = from;
    if (done.empty())
      while (begin < at && line[begin] == u' ') ++begin;
    done.append(line, begin, at - begin);
    while (!done.empty() && done.back() == u' ') done.pop_back();
    // Without its closing parenthesis the call runs to the end, and its handler fails.
    const std::size_t close = FindClosingParen(TextView(line).substr(paren));
    const std::size_t end = close == kNoPos ? line.size() : paren + close + 1;
    Text call = line.substr(at, end - at);
    CallFunction(*function, call, results, tables);
    if (call == kScriptErrorMarker) {
      line = std::move(call);
      return;
    }
    // The right part, trimmed.
    from = end;
    while (from < line.size() && line[from] == u' ') ++from;
    if (from < line.size()) line.resize(line.find_last_not_of(u' ') + 1);
    if (Find(call, u'@') != kNoPos) {
      call.append(line, from);
      line = std::move(call);
      from = 0;
    } else if (done.empty()) {
      done = std::move(call);  // an outcome of millions of dice is not copied
    } else {
      done += call;
    }
  }
  if (calls == 0) return;
  done.append(line, from);
  line = std::move(done);
}

// The decimal digits of a whole number: its canonical text.
void AppendWhole(Text& out, std::uint32_t n) {
  char16_t digits[10];
  int k = 0;
  do {
    digits[k++] = static_cast<char16_t>(u'0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (k > 0) out += digits[--k];
}

Text KeepRolledDice(bool highest, double count, const Text& rolled, Text& results) {
  static const DiceFunction& best = *FindFunction(u"@best");
  static const DiceFunction& worst = *FindFunction(u"@worst");
  const DiceFunction& self = highest ? best : worst;
  // A roll text holds only canonical faces, "+" before each: the kept values are then the count
  // highest (lowest) faces, in that order, whichever equal face the sort puts first.
  constexpr std::size_t kMaxQuickFaces = 128;
  std::uint32_t faces[kMaxQuickFaces];
  std::size_t n = 0;
  bool quick = !rolled.empty() && count >= 1 && count <= 32767 && count == std::floor(count);
  for (std::size_t i = 0; quick && i < rolled.size(); ++i) {
    const char16_t c = rolled[i];
    if (c == u'+') {
      quick = n < kMaxQuickFaces && i + 1 < rolled.size() && rolled[i + 1] != u'0';
      if (quick) faces[n++] = 0;
    } else if (IsDigit(c) && n > 0 && faces[n - 1] < 100'000'000) {
      faces[n - 1] = faces[n - 1] * 10 + (c - u'0');
    } else {
      quick = false;
    }
  }
  if (quick) {
    Text kept;
    if (static_cast<double>(n) <= count) {
      kept = rolled;
    } else {
      const auto k = static_cast<std::size_t>(count);
      if (highest) {
        std::partial_sort(faces, faces + k, faces + n, std::greater<>());
      } else {
        std::partial_sort(faces, faces + k, faces + n);
      }
      for (std::size_t i = 0; i < k; ++i) {
        kept += u'+';
        AppendWhole(kept, faces[i]);
      }
    }
    ReserveLine(results, rolled.size() + kept.size());
    AppendMargin(results);
    results += self.label;
    results += u'(';
    AppendWhole(results, static_cast<std::uint32_t>(count));
    results += u',';
    results += rolled;
    results += u")=";
    AppendOutcome(kept, results);
    return kept;
  }
  const KeepRule keep = std::get<KeepRule>(self.rule);
  Text outcome;
  RunHandler(self, outcome, results,
             [&] { outcome = KeepRolled(self.label, {count}, rolled, keep, results); });
  return outcome;
}

void BreakOutArgs(TextView line, TextView name, Text& left, Text& args, Text& right) {
  const std::size_t p = FindLower(line, Lower(name));
  if (p == kNoPos) RaiseInvalidCall();
  const Text after = Trim(line.substr(p + name.size()));
  const std::size_t close = StartsWith(after, u"(") ? FindClosingParen(after) : kNoPos;
  if (close == kNoPos) RaiseInvalidCall();
  left = Trim(line.substr(0, p));
  args = Trim(TextView(after).substr(1, close - 1));
  right = Trim(TextView(after).substr(close + 1));
}

void ExpandMinusSigns(Text& text) {
  if (Contains(text, u'-')) text = Join(SplitText(text, u'-'), u"+-");
}

}  // namespace zorvane
