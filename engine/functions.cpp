#include "engine/functions.h"

#include <new>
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

struct DiceFunction;

// Replaces the first call of `self.name` in the line by its outcome and appends its trace to
// `results`. On a failure the line becomes "<script error>" and `results` holds only the
// message. Only the nesting bound's NestingTooDeep leaves a handler, and never the outermost.
using Handler = void (*)(const DiceFunction& self, Text& line, Text& results,
                         const VariableTables& tables);

struct DiceFunction {
  TextView name;   // lower case, looked up exactly
  Handler handler;
  TextView usage;  // follows the name in capitals in the error messages
};

void FuncLCap(const DiceFunction&, Text&, Text&, const VariableTables&);
void FuncUCap(const DiceFunction&, Text&, Text&, const VariableTables&);
void FuncCap(const DiceFunction&, Text&, Text&, const VariableTables&);
void FuncWild(const DiceFunction&, Text&, Text&, const VariableTables&);
void FuncSWWild(const DiceFunction&, Text&, Text&, const VariableTables&);
void FuncWildDice(const DiceFunction&, Text&, Text&, const VariableTables&);
void FuncBest(const DiceFunction&, Text&, Text&, const VariableTables&);
void FuncWorst(const DiceFunction&, Text&, Text&, const VariableTables&);
void FuncLLimit(const DiceFunction&, Text&, Text&, const VariableTables&);
void FuncULimit(const DiceFunction&, Text&, Text&, const VariableTables&);
void FuncLimit(const DiceFunction&, Text&, Text&, const VariableTables&);
void FuncBestList(const DiceFunction&, Text&, Text&, const VariableTables&);

const DiceFunction kFunctions[] = {
    {u"@lcap", FuncLCap, u"(lower capval, dieroll)"},
    {u"@ucap", FuncUCap, u"(capval, dieroll)"},
    {u"@cap", FuncCap, u"(low capval, high capval, dieroll)"},
    {u"@wild", FuncWild, u"(dieroll)"},
    {u"@swwild", FuncSWWild, u"(dieroll)"},
    {u"@wilddice", FuncWildDice, u"(dieroll)"},
    {u"@best", FuncBest, u"(num, dieroll)"},
    {u"@worst", FuncWorst, u"(num, dieroll)"},
    {u"@llimit", FuncLLimit, u"(lower limit, dieroll)"},
    {u"@ulimit", FuncULimit, u"(upper limit, dieroll)"},
    {u"@limit", FuncLimit, u"(lower limit, upper limit, dieroll)"},
    {u"@bestlist", FuncBestList, u"(num, listname)"},
};

// A line of at most kMaxTextLength characters holds fewer calls than this, since a call takes
// at least four. More calls in one line can only come from outcomes that bring calls back into
// it (list items that hold calls), which would never end.
constexpr int kMaxCallsPerLine = static_cast<int>(kMaxTextLength / 4) + 1;



void Fail(const DiceFunction& self, TextView description, Text& line, Text& results) {
  results = T("Error: ") + Text(description) + kLineEnd + Upper(self.name) + Text(self.usage);
  line = kScriptErrorMarker;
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

// Entries joined with `separator` between them.
Text Join(const std::vector<Text>& entries, TextView separator) {
  Text joined;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) joined += separator;
    joined += entries[i];
  }
  return joined;
}

// ---- The nine functions with number arguments ----

// How a function reads the number arguments in front of its dice.
enum class Numbers {
  Count,     // one, rounded to a 16-bit integer: "@best(3, 4d6)"
  Real,      // one, as written: "@llimit(2.5, 1d6)"
  LowHigh,   // two, and exactly two commas: "@cap(2, 5, 4d6)"
};

struct NumberCall {
  std::vector<double> numbers;  // in the order written
  Text dice;                    // what follows the number arguments' commas, untrimmed
};

// The common frame: finds the call, replaces the calls nested in its arguments, checks the
// commas, substitutes variables and reads the number arguments. `ownPart` rolls the dice
// (appending its trace) and returns the outcome that takes the call's place.
template <class OwnPart>
void NumberFrame(const DiceFunction& self, Numbers form, Text& line, Text& results,
                 const VariableTables& tables, OwnPart ownPart) {
  RunHandler(self, line, results, [&] {
    Text left, args, right;
    BreakOutArgs(line, self.name, left, args, right);
    ProcFunc(args, results, tables);
    const int commas = CountOccurrences(args, u",");
    if (form == Numbers::LowHigh ? commas != 2 : commas < 1) {
      Fail(self, u"missing comma", line, results);
      return;
    }
    ReplaceVars(args, tables);
    // The commas were counted before ReplaceVars, and a list reference such as 'stats(1,2)'
    // takes its comma away again.
    NumberCall call;
    if (form == Numbers::LowHigh) {
      const std::vector<Text> parts = SplitText(args, u',');
      if (parts.size() < 3) RaiseInvalidCall(T("Subscript out of range"));
      call.numbers = {ReadNumber(parts[0]), ReadNumber(parts[1])};
      call.dice = parts[2];
    } else {
      const std::size_t comma = Find(args, u',');
      if (comma == kNoPos) RaiseInvalidCall();
      double number = ReadNumber(TextView(args).substr(0, comma));
      if (form == Numbers::Count) number = ToInt16(number);
      call.numbers = {number};
      call.dice = args.substr(comma + 1);
    }
    line = left + ownPart(call) + right;
  });
}

// Chooses the kept values from the values of the dice, in the order they are taken.
using KeepRule = std::vector<Text> (*)(std::vector<Text> values,
                                      const std::vector<double>& numbers);

// The count highest values, highest first; all of them, unsorted, when there are no more.
std::vector<Text> KeepHighest(std::vector<Text> values, const std::vector<double>& numbers) {
  const auto count = static_cast<std::ptrdiff_t>(numbers[0]);
  const auto n = std::ssize(values);
  if (n <= count) return values;
  SortByValue(values);
  std::vector<Text> kept;
  for (auto i = n - 1; i >= n - count; --i) kept.push_back(values[static_cast<std::size_t>(i)]);
  return kept;
}

// The count lowest values, lowest first; all of them, unsorted, when there are no more.
std::vector<Text> KeepLowest(std::vector<Text> values, const std::vector<double>& numbers) {
  const auto count = static_cast<std::ptrdiff_t>(numbers[0]);
  const auto n = std::ssize(values);
  if (n <= count) return values;
  SortByValue(values);
  std::vector<Text> kept;
  for (std::ptrdiff_t i = 0; i < count; ++i) kept.push_back(values[static_cast<std::size_t>(i)]);
  return kept;
}

// The low cap is applied first, so a low cap above the high one leaves every value at high.
std::vector<Text> CapBoth(std::vector<Text> values, const std::vector<double>& numbers) {
  for (Text& value : values) {
    if (ReadNumber(value) < numbers[0]) value = NumberText(numbers[0]);
    if (ReadNumber(value) > numbers[1]) value = NumberText(numbers[1]);
  }
  return values;
}

std::vector<Text> CapLow(std::vector<Text> values, const std::vector<double>& numbers) {
  for (Text& value : values)
    if (ReadNumber(value) < numbers[0]) value = NumberText(numbers[0]);
  return values;
}

std::vector<Text> CapHigh(std::vector<Text> values, const std::vector<double>& numbers) {
  for (Text& value : values)
    if (ReadNumber(value) > numbers[0]) value = NumberText(numbers[0]);
  return values;
}

// Rolls the dice into single values and keeps some of them. Trace: margin, 'Best(3,+3+5+2+6)=',
// '(+6+5+3)', line end. The outcome is the kept text, signs folded: '+6+5+3'. A dice text with
// no value at all fails in Squish.
Text KeepSingleDice(TextView label, const NumberCall& call, KeepRule keep, Text& results) {
  Text dice = call.dice;
  ExpandAllDice(dice);
  ReplaceDice(dice, results);
  FoldSigns(dice);
  AppendMargin(results);
  results += Text(label) + u'(';
  for (double number : call.numbers) results += NumberText(number) + u',';
  results += dice + u")=";
  ExpandMinusSigns(dice);
  std::vector<Text> values = SplitText(dice, u'+');
  Squish(values);
  Text kept;
  for (const Text& value : keep(std::move(values), call.numbers)) kept += u'+' + value;
  FoldSigns(kept);
  results += u'(' + kept + u')' + kLineEnd;
  return kept;
}

// "@bestlist" takes its dice from the list whose name is the argument (trimmed, either case):
// the items joined with nothing between them. With no such list the name itself is the dice.
Text ListDice(const Text& argument, const VariableTables& tables) {
  const Text name = Lower(Trim(argument));
  for (std::size_t i = 0; i < tables.ListNames.size() && i < tables.ListItems.size(); ++i)
    if (Lower(tables.ListNames[i]) == name)
      return Join(SplitText(tables.ListItems[i], kItemSeparator), u"");
  return name;
}

enum class DiceFrom { Argument, List };

void SingleDice(const DiceFunction& self, Numbers form, TextView label, KeepRule keep,
                DiceFrom from, Text& line, Text& results, const VariableTables& tables) {
  NumberFrame(self, form, line, results, tables, [&](NumberCall& call) {
    if (from == DiceFrom::List) call.dice = ListDice(call.dice, tables);
    return KeepSingleDice(label, call, keep, results);
  });
}

// Brings a total into the limits.
using LimitRule = double (*)(double total, const std::vector<double>& numbers);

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
void TotalLimit(const DiceFunction& self, Numbers form, TextView label, LimitRule limit,
                Text& line, Text& results, const VariableTables& tables) {
  NumberFrame(self, form, line, results, tables, [&](const NumberCall& call) {
    Text dice = call.dice;
    ExpandAllDice(dice);
    ReplaceDice(dice, results);
    const double total = Calc(dice, results);
    if (On(CurrentSettings().LongResults)) results += kLineEnd;
    AppendMargin(results);
    results += Text(label) + u'(';
    for (double number : call.numbers) results += NumberText(number) + u", ";
    results += NumberText(total) + u")=";
    Text outcome = NumberText(limit(total, call.numbers));
    results += outcome + kLineEnd;
    return outcome;
  });
}

void FuncLCap(const DiceFunction& self, Text& line, Text& results, const VariableTables& tables) {
  SingleDice(self, Numbers::Count, u"LCap", CapLow, DiceFrom::Argument, line, results, tables);
}

void FuncUCap(const DiceFunction& self, Text& line, Text& results, const VariableTables& tables) {
  SingleDice(self, Numbers::Count, u"UCap", CapHigh, DiceFrom::Argument, line, results, tables);
}

void FuncCap(const DiceFunction& self, Text& line, Text& results, const VariableTables& tables) {
  SingleDice(self, Numbers::LowHigh, u"Cap", CapBoth, DiceFrom::Argument, line, results, tables);
}

void FuncBest(const DiceFunction& self, Text& line, Text& results, const VariableTables& tables) {
  SingleDice(self, Numbers::Count, u"Best", KeepHighest, DiceFrom::Argument, line, results,
             tables);
}

void FuncWorst(const DiceFunction& self, Text& line, Text& results, const VariableTables& tables) {
  SingleDice(self, Numbers::Count, u"Worst", KeepLowest, DiceFrom::Argument, line, results,
             tables);
}

void FuncBestList(const DiceFunction& self, Text& line, Text& results,
                  const VariableTables& tables) {
  SingleDice(self, Numbers::Count, u"Best", KeepHighest, DiceFrom::List, line, results, tables);
}

void FuncLLimit(const DiceFunction& self, Text& line, Text& results, const VariableTables& tables) {
  TotalLimit(self, Numbers::Real, u"LLimit", LimitLow, line, results, tables);
}

void FuncULimit(const DiceFunction& self, Text& line, Text& results, const VariableTables& tables) {
  TotalLimit(self, Numbers::Real, u"ULimit", LimitHigh, line, results, tables);
}

void FuncLimit(const DiceFunction& self, Text& line, Text& results, const VariableTables& tables) {
  TotalLimit(self, Numbers::LowHigh, u"Limit", LimitBoth, line, results, tables);
}

// ---- The three wild functions ----

// A wild roll that can only show its maximum ('@wild(1d1)', a die type whose lowest value is
// its highest) would roll again forever. After kWildRerollLimit re-rolls (per call for "@wild"
// and "@swwild", per die for "@wilddice") the dice stop exploding and keep what they rolled,
// and this line, after the function's own trace line, says so (once per stopped die):
// margin, "Wild dice stopped after 1000 re-rolls", line end.
void NoteRerollLimit(Text& results) {
  AppendMargin(results);
  results += T("Wild dice stopped after ") + NumberText(kWildRerollLimit) +
             T(" re-rolls") + kLineEnd;
}

// Rolls the expanded dice text (which holds a dice term), appends the trace and returns the
// outcome.
using WildRoll = Text (*)(const Text& dice, Text& results);

// The common frame: finds the call, replaces the calls nested in its arguments, substitutes
// variables and expands bare "d"s; arguments without a dice term fail.
void WildFrame(const DiceFunction& self, WildRoll roll, Text& line, Text& results,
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
    line = left + roll(dice, results) + right;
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
Text RollWild(const Text& dice, Text& results) {
  const double highest = HighestTotal(dice);
  Text rolls;
  bool stopped = false;
  for (int rerolls = 0;; ++rerolls) {
    const double total = RollTotal(dice, results);
    rolls += u'+' + NumberText(total);
    if (total != highest) break;
    if (rerolls == kWildRerollLimit) {
      stopped = true;
      break;
    }
  }
  FoldSigns(rolls);
  AppendMargin(results);
  results += T("Wild(") + dice + T(")=(") + rolls + u')' + kLineEnd;
  if (stopped) NoteRerollLimit(results);
  return rolls;
}

// The die type of the first term as a one-die term: "d6" for '3d6+1', 'dF' for '2dF'.
Text WildDie(const Text& dice) {
  Text wild = GetDieType(dice);
  if (!HasDice(wild)) wild.insert(0, u"d");
  return wild;
}

// Rolls the first dice term only (the rest of the dice text is not used) and returns its single
// rolls split at "+": entry 0 is empty, the rolls text beginning with "+".
std::vector<Text> RollFirstTerm(const Text& dice, Text& results) {
  Text rolls, detail;
  LongGenDice(dice, rolls, detail);
  if (On(CurrentSettings().LongResults)) {
    AppendMargin(results);
    results += detail;
  }
  return SplitText(rolls, u'+');
}

// "@swwild": the last die is the wild die. On its maximum it rolls again, and so does each new
// wild die on its maximum; on its minimum it and the highest other die (the last rolled among
// equals) count 0. The outcome is the entries joined by "+", signs not folded: '+4+2+6+6+3'.
Text RollSWWild(const Text& dice, Text& results) {
  const Text wild = WildDie(dice);
  const double top = GetMaxResult(wild);
  const double bottom = GetMinResult(wild);
  std::vector<Text> entries = RollFirstTerm(dice, results);
  AppendMargin(results);
  results += T("SWWild(") + dice + T(")=");
  bool stopped = false;
  // With no die rolled there is only the empty entry 0, and no wild die.
  if (entries.size() > 1) {
    if (ReadNumber(entries.back()) == top) {
      for (int rerolls = 0; ReadNumber(entries.back()) == top; ++rerolls) {
        if (rerolls == kWildRerollLimit) {
          stopped = true;
          break;
        }
        Text rolls, scratch;
        LongGenDice(wild, rolls, scratch);
        entries.push_back(StartsWith(rolls, u"+") ? rolls.substr(1) : rolls);
      }
    } else if (ReadNumber(entries.back()) == bottom) {
      const std::size_t wildDie = entries.size() - 1;
      std::size_t highest = wildDie - 1;
      for (std::size_t i = highest; i-- > 0;)
        if (ReadNumber(entries[i]) > ReadNumber(entries[highest])) highest = i;
      entries[highest] = u"0";
      entries[wildDie] = u"0";
    }
  }
  Text expr = Join(entries, u"+");
  results += u'(' + expr + u')' + kLineEnd;
  if (stopped) NoteRerollLimit(results);
  return expr;
}

// "@wilddice": every die on its maximum rolls again and adds the new roll, which may explode
// in turn. The outcome is the entries joined by "+", signs not folded: '+6+2+3'.
Text RollWildDice(const Text& dice, Text& results) {
  const Text wild = WildDie(dice);
  const double top = GetMaxResult(wild);
  std::vector<Text> entries = RollFirstTerm(dice, results);
  AppendMargin(results);
  results += T("WildDice(") + dice + T(")=");
  int stopped = 0;
  for (Text& entry : entries) {
    // The empty text before the first "+" is no die, also when the top face is 0.
    if (entry.empty()) continue;
    Text current = entry;
    for (int rerolls = 0; ReadNumber(current) == top; ++rerolls) {
      if (rerolls == kWildRerollLimit) {
        ++stopped;
        break;
      }
      Text term = wild, scratch;
      current = NumberText(GetDieResult(term, scratch));
      entry += u'+' + current;
    }
  }
  Text expr = Join(entries, u"+");
  results += u'(' + expr + u')' + kLineEnd;
  for (int i = 0; i < stopped; ++i) NoteRerollLimit(results);
  return expr;
}

void FuncWild(const DiceFunction& self, Text& line, Text& results, const VariableTables& tables) {
  WildFrame(self, RollWild, line, results, tables);
}

void FuncSWWild(const DiceFunction& self, Text& line, Text& results, const VariableTables& tables) {
  WildFrame(self, RollSWWild, line, results, tables);
}

void FuncWildDice(const DiceFunction& self, Text& line, Text& results,
                  const VariableTables& tables) {
  WildFrame(self, RollWildDice, line, results, tables);
}

const DiceFunction* FindFunction(TextView name) {
  for (const DiceFunction& function : kFunctions)
    if (function.name == name) return &function;
  return nullptr;
}

void FailLine(TextView what, Text& line, Text& results) {
  results = T("Error: ") + Text(what) + T(" in line:") + kLineEnd + line;
  line = kScriptErrorMarker;
}

}  // namespace

void ProcFunc(Text& line, Text& results, const VariableTables& tables) {
  int calls = 0;
  for (std::size_t at = Find(line, u'@'); at != kNoPos; at = Find(line, u'@')) {
    const std::size_t paren = Find(line, u'(', at);
    if (paren == kNoPos) return FailLine(u"@ found without (", line, results);
    if (++calls > kMaxCallsPerLine) return FailLine(u"too many function calls", line, results);
    const DiceFunction* function = FindFunction(Lower(Trim(TextView(line).substr(at, paren - at))));
    if (function == nullptr) return FailLine(u"function not found", line, results);
    function->handler(*function, line, results, tables);
    if (line == kScriptErrorMarker) return;
  }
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
