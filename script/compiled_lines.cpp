// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "script/compiled_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/calc.h"
#include "engine/dice.h"
#include "engine/functions.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/failure.h"
#include "evaluate/limits.h"
#include "evaluate/number.h"

namespace zorvane {

using namespace std::string_view_literals;

namespace {

// Magnitudes from here on are written in exponent form, and whole numbers below it are written
// with all their digits (at most 15), so a text reads back exactly what was written.
constexpr double kPlainLimit = 1e15;
// The largest value that ToInt32 takes (and MOD converts) without overflow.
constexpr double kMaxInt32Value = 2147483647.0;
constexpr std::size_t kMaxNumberDigits = 15;
// Counts and sides of at most nine digits read without overflow, and a term's highest total
// stays far inside the double range.
constexpr std::size_t kMaxDiceDigits = 9;
// A value or a dice total takes at most 16 characters ("-" and 15 digits) and stands where the
// reading held at least one (a variable's mark) or two ("d6"), so the text of a pass is at most
// this many times the read one: below kMaxTextLength, no step can fail on the text's length.
constexpr std::size_t kMaxGrowth = 16;

// While a line is read, the value of the variable in slot k stands as the one character
// kFirstMark + k (private use, so no text of a value holds one).
constexpr char16_t kFirstMark = 0xE000;
constexpr std::size_t kMarks = 0x1900;  // U+E000 to U+F8FF
// The last mark stands for a dice function call's outcome, "+" and a face for each kept die;
// it is no variable's.
constexpr char16_t kCallMark = kFirstMark + kMarks - 1;
// The mark before it stands for a list item: the text of a whole number, as a value's.
constexpr char16_t kItemMark = kFirstMark + kMarks - 2;

bool IsMark(char16_t c) { return c >= kFirstMark && c < kFirstMark + kMarks; }

// The characters of the text of a value that Ready lets through (whole, below 1E15): digits and
// a leading "-".
bool InValueText(char16_t c) { return IsDigit(c) || c == u'-'; }

// A name with no character of a value's text or a mark can only be found within the text between
// two inserted values, never across or inside one: where it is found depends on the line alone.
bool Plain(TextView name) {
  for (const char16_t c : name)
    if (InValueText(c) || IsMark(c)) return false;
  return true;
}

// Names longer than this that hold a value's characters are not followed through a line: the
// line takes the text path. It keeps the search below a few thousand steps per character.
constexpr std::size_t kMaxFollowedName = 64;

// Could `name` be found in the text of some pass at a place that takes in part of an inserted
// value? Each mark stands for one to kMaxGrowth characters of a value's text; a match must take
// in at least one of them. Errs towards yes (any digits), which only sends the line to the text
// path. One sweep over the text: reach[j] says that name[0, j) ends just before the current
// character, bit 1 without any value character, bit 2 with one.
bool MayMeetValue(TextView text, TextView name) {
  if (Plain(name)) return false;
  if (name.size() > kMaxFollowedName) return true;
  const std::size_t m = name.size();
  std::array<std::uint8_t, kMaxFollowedName + 1> reach{}, next{};
  for (const char16_t c : text) {
    reach[0] |= 1;  // a match may begin at any character, also inside a value
    next.fill(0);
    for (std::size_t j = 0; j < m; ++j) {
      if (!reach[j]) continue;
      if (IsMark(c)) {
        for (std::size_t k = j; k < m && k - j < kMaxGrowth && InValueText(name[k]); ++k) {
          if (k + 1 == m) return true;
          next[k + 1] |= 2;
        }
      } else if (LowerChar(c) == name[j]) {
        if (j + 1 == m) {
          if (reach[j] & 2) return true;
        } else {
          next[j + 1] |= reach[j];
        }
      }
    }
    reach.swap(next);
  }
  return false;
}

// Names that hold a value's characters are followed through the line (MayMeetValue) at their
// turn. A table with more of them than this sends the line to the text path, so that reading a
// line costs its length and the names it holds, not the size of the tables (a loop that declares
// a name every pass reads its lines again every pass).
constexpr std::size_t kMaxFollowedNames = 64;

// The text as ReplaceVars leaves it, with every inserted value standing as its variable's mark
// (as ReplaceVariableNames does it, name after name). False when a name could meet an inserted
// value, or a list reference would be replaced (its item is a text, not a number).
std::size_t DigitsFrom(TextView text, std::size_t i);
std::int64_t WholeNumber(TextView digits);

// A list name that holds no character of a value's text, no mark and no parenthesis can only be
// found where the line's own text holds it, never in or across a value or an item that is a
// whole number's text.
bool PlainListName(TextView name) {
  if (name.empty() || !Plain(name)) return false;
  for (const char16_t c : name)
    if (c == u'(' || c == u')' || c == u'+') return false;
  return true;
}

// Replaces each reference "name(" X ")" of list `list` in the marked text by the item mark,
// where X is a variable's mark or up to five digits, and keeps `items` (the item steps) in the
// order their marks stand in the text. False for any other reference of the list.
bool MarkItems(Text& text, std::size_t list, TextView name, std::vector<CompiledStep>& items,
               std::vector<Stretch>& inserted) {
  const Text reference = Text(name) + u"(";
  std::size_t p = FindLower(text, reference);
  if (p == kNoPos) return true;
  std::vector<CompiledStep> merged;
  std::size_t earlier = 0;  // the items already marked before `copied`
  Text out;
  std::size_t copied = 0;
  const auto carry = [&](std::size_t to) {
    for (std::size_t k = copied; k < to; ++k)
      if (text[k] == kItemMark) merged.push_back(items[earlier++]);
    out.append(text, copied, to - copied);
  };
  for (; p != kNoPos; p = FindLower(text, reference, copied)) {
    std::size_t i = p + reference.size();
    CompiledStep step;
    step.kind = CompiledStep::Kind::Item;
    step.list = list;
    if (i < text.size() && IsMark(text[i]) && text[i] != kCallMark && text[i] != kItemMark) {
      step.indexed = true;
      step.slot = text[i] - kFirstMark;
      ++i;
    } else {
      const std::size_t digits = DigitsFrom(text, i);
      if (digits == 0 || digits > 5) return false;
      step.number = WholeNumber(TextView(text).substr(i, digits));
      if (step.number > 32767) return false;
      i += digits;
    }
    if (i == text.size() || text[i] != u')') return false;
    carry(p);
    merged.push_back(std::move(step));
    inserted.push_back({out.size(), 1});
    out += kItemMark;
    copied = i + 1;
  }
  carry(text.size());
  text.swap(out);
  items.swap(merged);
  return true;
}

bool SubstituteMarks(Text& text, const VariableTables& tables, std::vector<CompiledStep>& items) {
  if (tables.VarNames.size() >= kMarks - 1) return false;
  const std::vector<std::size_t>& followed = tables.VarNames.DigitNames();
  if (followed.size() > kMaxFollowedNames) return false;
  // Every other name is Plain: where it stands depends on the line alone, and PassNamesInOrder
  // visits it when it stands. A followed name is checked at its turn, on the text as the names
  // before it left it.
  std::size_t unchecked = 0;
  auto meetsUpTo = [&](std::size_t slot, TextView current) {
    for (; unchecked < followed.size() && followed[unchecked] <= slot; ++unchecked)
      if (MayMeetValue(current, tables.VarNames[followed[unchecked]])) return true;
    return false;
  };
  bool meets = false;
  Text out;
  PassNamesInOrder(text, tables.VarNames,
                   [&](std::size_t v, Text& current, std::vector<Stretch>& inserted) {
                     if (meetsUpTo(v, current)) {
                       meets = true;
                       return NamePass::Stop;
                     }
                     const Text& name = tables.VarNames[v];
                     if (name.empty()) return NamePass::Unchanged;
                     std::size_t p = FindLower(current, name);
                     if (p == kNoPos) return NamePass::Unchanged;
                     out.clear();
                     std::size_t copied = 0;
                     for (; p != kNoPos; p = FindLower(current, name, copied)) {
                       out.append(current, copied, p - copied);
                       inserted.push_back({out.size(), 1});
                       out += static_cast<char16_t>(kFirstMark + v);
                       copied = p + name.size();
                     }
                     out.append(current, copied, kNoPos);
                     current.swap(out);
                     return NamePass::Changed;
                   });
  if (meets || meetsUpTo(kNoPos, text)) return false;
  // Every list reference holds "(", which neither a line without one nor a value can bring.
  // The lists are replaced in table order, as ReplaceVars does it.
  if (text.find(u'(') == kNoPos) return true;
  const std::vector<std::size_t>& followedLists = tables.ListNames.DigitNames();
  if (followedLists.size() > kMaxFollowedNames) return false;
  for (const std::size_t l : followedLists)
    if (MayMeetValue(text, tables.ListNames[l] + u"(")) return false;
  bool refused = false;
  PassNamesInOrder(text, tables.ListNames,
                   [&](std::size_t l, Text& current, std::vector<Stretch>& inserted) {
                     const Text& list = tables.ListNames[l];
                     if (FindLower(current, list + u"(") == kNoPos) return NamePass::Unchanged;
                     if (!PlainListName(list) || !MarkItems(current, l, list, items, inserted)) {
                       refused = true;
                       return NamePass::Stop;
                     }
                     return NamePass::Changed;
                   });
  return !refused;
}

// The dice of a call: at most this many, so that its outcome and its trace stay short.
constexpr double kMaxCallDice = 100;
// The characters of a call's outcome per kept die, at most: "+" and nine digits.
constexpr std::size_t kMaxKeptText = 10;

bool NoDieNameAt(TextView text, std::size_t pos, const DieTables& dieTables);
void SkipSpaces(TextView text, std::size_t& i);

bool StartsWithLower(TextView text, std::size_t at, TextView lower) {
  if (text.size() - at < lower.size()) return false;
  for (std::size_t k = 0; k < lower.size(); ++k)
    if (LowerChar(text[at + k]) != lower[k]) return false;
  return true;
}

// Reads the call "@best(k, NdS)" or "@worst(k, NdS)" at `at` into a Keep step: k whole, 1 to
// 32767; N and S whole, at least 1, with at most 100 dice; blanks around k and the term. Sets
// `end` behind its ")". False for every other text, which the text path then handles.
bool ReadCall(TextView text, std::size_t at, std::size_t& end, CompiledStep& step,
              const DieTables& dieTables) {
  std::size_t i = at;
  if (StartsWithLower(text, i, u"@best(")) {
    step.highest = true;
    i += 6;
  } else if (StartsWithLower(text, i, u"@worst(")) {
    step.highest = false;
    i += 7;
  } else {
    return false;
  }
  SkipSpaces(text, i);
  const std::size_t kept = DigitsFrom(text, i);
  if (kept == 0 || kept > 5) return false;
  step.number = WholeNumber(text.substr(i, kept));
  if (step.number < 1 || step.number > 32767) return false;
  i += kept;
  SkipSpaces(text, i);
  if (i == text.size() || text[i] != u',') return false;
  ++i;
  SkipSpaces(text, i);
  const std::size_t start = i;
  const std::size_t count = DigitsFrom(text, i);
  i += count;
  if (count == 0 || count > 3 || i == text.size() || LowerChar(text[i]) != u'd' ||
      !NoDieNameAt(text, i, dieTables))
    return false;
  const std::size_t sides = DigitsFrom(text, i + 1);
  if (sides == 0 || sides > kMaxDiceDigits) return false;
  i += 1 + sides;
  step.term.assign(text.substr(start, i - start));
  ReadStandardTerm(step.term, step.reading);
  if (step.reading.count < 1 || step.reading.count > kMaxCallDice || step.reading.sides < 1)
    return false;
  SkipSpaces(text, i);
  if (i == text.size() || text[i] != u')') return false;
  step.kind = CompiledStep::Kind::Keep;
  end = i + 1;
  return true;
}

// Replaces each dice function call of the expression by the call mark, with the blanks around
// it dropped as the calls' left and right parts are trimmed, and appends its Keep step to
// `calls`. The calls go first on the text path: their arguments are substituted on their own,
// and the rest of the line after the outcomes stand in it. So no name may be found in a call's
// arguments, and none may hold a "+", the one character of an outcome that no value's text
// holds (SubstituteMarks follows the rest as it follows values). False for any other "@".
bool MarkCalls(Text& text, std::vector<CompiledStep>& calls, const VariableTables& tables,
               const DieTables& dieTables) {
  Text out;
  std::size_t from = 0;
  for (std::size_t at = text.find(u'@'); at != kNoPos; at = text.find(u'@', from)) {
    CompiledStep& step = calls.emplace_back();
    std::size_t end = 0;
    if (!ReadCall(text, at, end, step, dieTables)) return false;
    const std::size_t open = text.find(u'(', at);
    const TextView args = TextView(text).substr(open + 1, end - 2 - open);
    for (const Text& name : tables.VarNames)
      if (!name.empty() && (FindLower(args, name) != kNoPos || name.find(u'+') != kNoPos))
        return false;
    step.slot = calls.size() - 1;
    out.append(text, from, at - from);
    while (!out.empty() && out.back() == u' ') out.pop_back();
    out += kCallMark;
    from = end;
    while (from < text.size() && text[from] == u' ') ++from;
  }
  out.append(text, from, kNoPos);
  text.swap(out);
  return true;
}

enum class NameMatch { No, Yes, Unknown };

// Does the die type name stand at `pos` of the read text? Unknown when the answer would depend
// on a value's characters.
NameMatch DieNameAt(TextView text, std::size_t pos, TextView name) {
  if (text.size() - pos < name.size()) return NameMatch::No;
  for (std::size_t k = 0; k < name.size(); ++k) {
    const char16_t c = text[pos + k];
    if (IsMark(c)) return NameMatch::Unknown;
    if (LowerChar(c) != LowerChar(name[k])) return NameMatch::No;
  }
  return NameMatch::Yes;
}

// Only a "d" that starts no die type name is a standard die (and, followed by digits, no bare
// "d" to expand).
bool NoDieNameAt(TextView text, std::size_t pos, const DieTables& dieTables) {
  for (const Define& range : dieTables.ranges)
    if (DieNameAt(text, pos, range.Name) != NameMatch::No) return false;
  for (const DefSeq& list : dieTables.lists)
    if (DieNameAt(text, pos, list.Name) != NameMatch::No) return false;
  return true;
}

std::size_t DigitsFrom(TextView text, std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - i;
}

std::int64_t WholeNumber(TextView digits) {
  std::int64_t n = 0;
  for (const char16_t c : digits) n = n * 10 + (c - u'0');
  return n;
}

void SkipSpaces(TextView text, std::size_t& i) {
  while (i < text.size() && text[i] == u' ') ++i;
}

bool StepsToOperator(TextView text, std::size_t& i, TextView op) {
  if (text.substr(i, op.size()) != op) return false;
  i += op.size();
  return true;
}

// The operand at `i`: a variable's mark, a whole number, or a standard dice term. The reader
// takes only a space, an operator, ")" or the end behind it, which ends it in the text of every
// pass as well (a digit or a "d" beside a value would join the two).
// The calls and list items of the line, in the order their marks stand, as the reader meets
// them. Calls may stand only where `calls` holds them (the left side).
struct CallReader {
  const std::vector<CompiledStep>& calls;
  std::size_t next = 0;
  const std::vector<CompiledStep>& items;
  std::size_t nextItem = 0;
};

bool ReadOperand(TextView text, std::size_t& i, std::vector<CompiledStep>& steps,
                 const DieTables& dieTables, CallReader& reader) {
  if (i >= text.size()) return false;
  if (text[i] == kItemMark) {
    if (reader.nextItem == reader.items.size()) return false;
    steps.push_back(reader.items[reader.nextItem++]);
    ++i;
    return true;
  }
  CompiledStep& step = steps.emplace_back();
  if (text[i] == kCallMark) return false;  // a call stands only where a sum begins
  if (IsMark(text[i])) {
    step.kind = CompiledStep::Kind::Variable;
    step.slot = text[i] - kFirstMark;
    ++i;
    return true;
  }
  const std::size_t start = i;
  const std::size_t count = DigitsFrom(text, i);
  i += count;
  if (i < text.size() && LowerChar(text[i]) == u'd') {
    const std::size_t sides = DigitsFrom(text, i + 1);
    if (count > kMaxDiceDigits || sides == 0 || sides > kMaxDiceDigits ||
        !NoDieNameAt(text, i, dieTables))
      return false;
    i += 1 + sides;
    step.kind = CompiledStep::Kind::Dice;
    step.start = start;
    step.end = i;
    ReadStandardTerm(text.substr(start, i - start), step.reading);
    return true;
  }
  if (count == 0 || count > kMaxNumberDigits) return false;
  step.kind = CompiledStep::Kind::Number;
  step.number = WholeNumber(text.substr(start, count));
  return true;
}

bool ReadSum(TextView text, std::size_t& i, std::vector<CompiledStep>& steps,
             const DieTables& dieTables, int depth, CallReader* calls);

void PushOperator(std::vector<CompiledStep>& steps, CompiledStep::Kind kind) {
  steps.emplace_back().kind = kind;
}

// primary := operand | "(" sum ")"
bool ReadPrimary(TextView text, std::size_t& i, std::vector<CompiledStep>& steps,
                 const DieTables& dieTables, int depth, CallReader* calls) {
  SkipSpaces(text, i);
  if (i < text.size() && text[i] == u'(') {
    ++i;
    if (depth >= kMaxNesting || !ReadSum(text, i, steps, dieTables, depth + 1, calls)) return false;
    if (i == text.size() || text[i] != u')') return false;
    ++i;
  } else if (!ReadOperand(text, i, steps, dieTables, *calls)) {
    return false;
  }
  SkipSpaces(text, i);
  return true;
}

// product := primary (("*" | " MOD ") primary)*, where MOD takes a number or a variable on its
// right (its divisor is known before the pass) and is written between spaces or parentheses,
// so that no dice term or name can take in its letters.
bool ReadProduct(TextView text, std::size_t& i, std::vector<CompiledStep>& steps,
                 const DieTables& dieTables, int depth, CallReader* calls) {
  if (!ReadPrimary(text, i, steps, dieTables, depth, calls)) return false;
  for (;;) {
    if (StepsToOperator(text, i, u"*")) {
      if (!ReadPrimary(text, i, steps, dieTables, depth, calls)) return false;
      PushOperator(steps, CompiledStep::Kind::Multiply);
      steps.back().number = depth;
    } else if (i > 0 && (text[i - 1] == u' ' || text[i - 1] == u')') &&
               StepsToOperator(text, i, u"MOD")) {
      if (i == text.size() || text[i] != u' ') return false;
      if (!ReadPrimary(text, i, steps, dieTables, depth, calls)) return false;
      const CompiledStep::Kind divisor = steps.back().kind;
      if (divisor != CompiledStep::Kind::Number && divisor != CompiledStep::Kind::Variable)
        return false;
      PushOperator(steps, CompiledStep::Kind::Mod);
    } else {
      return true;
    }
  }
}

// Whether the outcome of a call, "+" and a face for each kept die, ends a sum before `c`: it
// does before an adding operator, a ")", a comparison and the end, not before "*" or MOD.
bool EndsSum(TextView text, std::size_t i) {
  if (i == text.size()) return true;
  const char16_t c = text[i];
  return c == u'+' || c == u'-' || c == u')' || c == u'<' || c == u'>' || c == u'=';
}

// sum := (call | product) (("+" | "-") product)*; its first product has no sign of its own. A
// call stands as its outcome, a sum whose first "+" the evaluator reads as a sign, so it may
// begin a sum (where `calls` is given), but not a product.
bool ReadSum(TextView text, std::size_t& i, std::vector<CompiledStep>& steps,
             const DieTables& dieTables, int depth, CallReader* calls) {
  SkipSpaces(text, i);
  if (i < text.size() && text[i] == kCallMark) {
    if (calls->next == calls->calls.size()) return false;
    steps.push_back(calls->calls[calls->next++]);
    ++i;
    SkipSpaces(text, i);
    if (!EndsSum(text, i)) return false;
  } else if (!ReadProduct(text, i, steps, dieTables, depth, calls)) {
    return false;
  }
  while (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    const bool minus = text[i] == u'-';
    ++i;
    if (!ReadProduct(text, i, steps, dieTables, depth, calls)) return false;
    PushOperator(steps, minus ? CompiledStep::Kind::Subtract : CompiledStep::Kind::Add);
  }
  return true;
}

// The values a compiled expression holds at once, at most; a line that needs more takes the
// text path.
constexpr std::size_t kMaxStack = 32;

bool FitsStack(const std::vector<CompiledStep>& steps) {
  std::size_t top = 0;
  for (const CompiledStep& step : steps) {
    const bool operand =
        step.kind == CompiledStep::Kind::Number || step.kind == CompiledStep::Kind::Variable ||
        step.kind == CompiledStep::Kind::Dice || step.kind == CompiledStep::Kind::Keep ||
        step.kind == CompiledStep::Kind::Item;
    top = operand ? top + 1 : top - 1;
    if (top > kMaxStack) return false;
  }
  return true;
}

struct ComparisonText {
  TextView text;
  Comparison comparison;
};

// The two-character operators first, as the evaluator's tighter comparison level takes them.
constexpr ComparisonText kComparisons[] = {
    {u">=", Comparison::GreaterEqual}, {u"<=", Comparison::LessEqual},
    {u"<>", Comparison::NotEqual},     {u">", Comparison::Greater},
    {u"<", Comparison::Less},          {u"=", Comparison::Equal},
};

// expression := sum [comparison sum]. The right side may not begin with "(": the value of a
// group written straight after the comparison is not known to be no negative before the pass.
// Calls stand only in the left side: a "+" straight after a comparison is not known to be read
// as a sign.
bool ReadExpression(TextView text, CompiledAssignment& line, const DieTables& dieTables,
                    const std::vector<CompiledStep>& calls,
                    const std::vector<CompiledStep>& items) {
  line.left.clear();
  line.right.clear();
  line.comparison = Comparison::None;
  // Each call's outcome may be longer than its mark by its kept dice's text.
  std::size_t growth = kMaxGrowth * text.size();
  for (const CompiledStep& call : calls)
    growth += kMaxKeptText * static_cast<std::size_t>(call.reading.count);
  if (text.empty() || growth >= kMaxTextLength) return false;
  std::size_t i = 0;
  CallReader reader{calls, 0, items, 0};
  if (!ReadSum(text, i, line.left, dieTables, 0, &reader) || !FitsStack(line.left) ||
      reader.next != calls.size())
    return false;
  if (i == text.size()) return reader.nextItem == items.size();
  const std::vector<CompiledStep> noCalls;
  for (const ComparisonText& c : kComparisons) {
    if (text.substr(i, c.text.size()) != c.text) continue;
    line.comparison = c.comparison;
    i += c.text.size();
    SkipSpaces(text, i);
    if (i < text.size() && text[i] == u'(') return false;
    std::size_t lead = i;
    CallReader right{noCalls, 0, items, reader.nextItem};
    if (!ReadProduct(text, lead, line.right, dieTables, 0, &right)) return false;
    line.rightLead = line.right.size();
    line.right.clear();
    right.nextItem = reader.nextItem;
    return ReadSum(text, i, line.right, dieTables, 0, &right) && i == text.size() &&
           FitsStack(line.right) && right.nextItem == items.size();
  }
  return false;
}

double Highest(const CompiledStep& step) {
  switch (step.kind) {
    case CompiledStep::Kind::Number: return static_cast<double>(step.number);
    case CompiledStep::Kind::Keep:
      return std::fmin(static_cast<double>(step.number), step.reading.count) *
             std::fmax(step.reading.sides, 1);
    default: return step.reading.count * std::fmax(step.reading.sides, 1);
  }
}

SumBound ReadBound(const std::vector<CompiledStep>& steps) {
  SumBound bound;
  // Each operand's sign, found by walking the postfix steps with the operands each entry of
  // the stack holds: a "-" turns those of its right operand. An operand is turned only by the
  // groups around it, so the walk stays within the nesting's bound per operand.
  std::vector<std::int64_t> signs;             // by operand, in order
  std::vector<std::vector<std::size_t>> held;  // the operands each stack entry holds
  bool counted = true;
  for (const CompiledStep& step : steps) {
    switch (step.kind) {
      case CompiledStep::Kind::Multiply:
      case CompiledStep::Kind::Mod:
      case CompiledStep::Kind::Item: return SumBound{};
      case CompiledStep::Kind::Add:
      case CompiledStep::Kind::Subtract: {
        std::vector<std::size_t> right = std::move(held.back());
        held.pop_back();
        for (const std::size_t operand : right) {
          if (step.kind == CompiledStep::Kind::Subtract) signs[operand] = -signs[operand];
          held.back().push_back(operand);
        }
        continue;
      }
      case CompiledStep::Kind::Variable: bound.slots.push_back(step.slot); break;
      case CompiledStep::Kind::Number:
      case CompiledStep::Kind::Dice:
      case CompiledStep::Kind::Keep:
        bound.constant += Highest(step);
        if (step.kind == CompiledStep::Kind::Keep) counted = false;
        break;
    }
    held.push_back({signs.size()});
    signs.push_back(1);
  }
  bound.plain = true;
  if (!counted) return bound;
  bound.counted = true;
  std::size_t operand = 0;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const CompiledStep& step = steps[k];
    if (step.kind == CompiledStep::Kind::Number) {
      bound.number += signs[operand++] * step.number;
    } else if (step.kind == CompiledStep::Kind::Variable) {
      bound.signs.push_back(signs[operand++]);
    } else if (step.kind == CompiledStep::Kind::Dice) {
      bound.dice.push_back(k);
      bound.diceSigns.push_back(signs[operand++]);
    }
  }
  return bound;
}

// With LongResults on, a term's rolls go to the trace, which fails past its bound: a line of
// more dice than this in one term takes the text path.
constexpr double kMaxTracedDice = 1e6;

void ReadPieces(CompiledAssignment& line);

// Reads the line against the tables as they are now. Leaves the status TextOnly unless the line
// is an IF whose condition ReadExpression takes, or an assignment to a declared variable whose
// target names no variable or list past its first character and whose expression
// ReadExpression takes.
void Compile(CompiledAssignment& line, bool condition, TextView statement,
             const VariableTables& tables) {
  const DieTables& dieTables = CurrentDieTables();
  line.status = CompiledAssignment::Status::TextOnly;
  line.variables = tables.VarNames.size();
  line.lists = tables.ListNames.size();
  // A loop that declares a name every pass reads its lines again every pass: the die type
  // tables are copied only when they changed.
  if (!SameDieTables(line.dieTables, dieTables)) line.dieTables = dieTables;
  line.noDieTypes = line.dieTables.ranges.empty() && line.dieTables.lists.empty();
  if (statement.find(u'"') != kNoPos) return;

  line.condition = condition;
  Text expression;
  if (condition) {
    expression = statement;
  } else {
    const std::size_t equals = statement.find(u'=');
    if (equals == kNoPos) return;
    const Text written = Trim(statement.substr(0, equals));
    if (written.empty() || written.find(u'@') != kNoPos) return;
    Text rest = written.substr(1);
    const Text restWritten = rest;
    std::vector<CompiledStep> targetItems;
    if (!SubstituteMarks(rest, tables, targetItems) || rest != restWritten) return;
    const std::size_t target = FindVariable(tables, Lower(written));
    if (target == kNoPos) return;
    line.target = target;
    expression = Trim(statement.substr(equals + 1));
  }
  std::vector<CompiledStep> calls;
  if (expression.find(u'@') != kNoPos && !MarkCalls(expression, calls, tables, dieTables)) return;
  std::vector<CompiledStep> items;
  if (!SubstituteMarks(expression, tables, items) ||
      !ReadExpression(expression, line, dieTables, calls, items))
    return;
  line.calls = calls.size();
  line.read = std::move(expression);
  line.traced = true;
  for (const std::vector<CompiledStep>* side : {&line.left, &line.right})
    for (const CompiledStep& step : *side)
      if (step.kind == CompiledStep::Kind::Dice && step.reading.count > kMaxTracedDice)
        line.traced = false;
  line.leftSum = ReadBound(line.left);
  line.rightSum = ReadBound(line.right);
  line.drawsNothing = true;
  for (const std::vector<CompiledStep>* side : {&line.left, &line.right})
    for (const CompiledStep& step : *side)
      if (step.kind == CompiledStep::Kind::Dice || step.kind == CompiledStep::Kind::Keep)
        line.drawsNothing = false;
  line.counted =
      line.calls == 0 && line.leftSum.counted &&
      (line.comparison == Comparison::None || (line.rightSum.counted && line.rightLead == 1));
  if (line.traced) ReadPieces(line);
  line.status = CompiledAssignment::Status::Compiled;
}

bool NoDieTypes(const DieTables& dieTables) {
  return dieTables.ranges.empty() && dieTables.lists.empty();
}

template <class Line>
bool ReadAgainst(const Line& line, const VariableTables& tables) {
  if (line.variables != tables.VarNames.size() || line.lists != tables.ListNames.size())
    return false;
  const DieTables& dieTables = CurrentDieTables();
  return (NoDieTypes(dieTables) && NoDieTypes(line.dieTables)) ||
         SameDieTables(dieTables, line.dieTables);
}

// A value whose canonical text holds only digits and a sign and reads back as the value: whole
// and below 1E15. A negative zero is written "0", which reads back as the 0 that the compiled
// sum makes of it.
bool WrittenExactly(double v) {
  return v > -kPlainLimit && v < kPlainLimit &&
         v == static_cast<double>(static_cast<std::int64_t>(v));
}

// The item an Item step reads in this pass (ReplaceVars reads the index with ToInt16 and takes
// the first or the last item for an index beyond the list) and its value. False unless the
// index is whole and within 16 bits and the item is the canonical text of a whole number below
// 1E15, which stands in the line as a variable's value would.
bool ItemValue(const CompiledStep& step, const VariableTables& tables, std::int64_t& value,
               const Text** text = nullptr) {
  double index = static_cast<double>(step.number);
  if (step.indexed) {
    index = tables.TmpVal[step.slot];
    if (!WrittenExactly(index) || std::fabs(index) > 32767) return false;
  }
  const ItemList& items = tables.ListItems[step.list];
  const auto n = static_cast<double>(items.size());
  const Text& item = items[static_cast<std::size_t>(index > n ? n : (index < 1 ? 1 : index)) - 1];
  const std::size_t sign = !item.empty() && item[0] == u'-' ? 1 : 0;
  const std::size_t digits = item.size() - sign;
  if (digits == 0 || digits > kMaxNumberDigits || DigitsFrom(item, sign) != digits ||
      (item[sign] == u'0' && (digits > 1 || sign == 1)))
    return false;
  value = WholeNumber(TextView(item).substr(sign));
  if (sign) value = -value;
  if (text) *text = &item;
  return true;
}

// A plain sum: every partial sum stays below the sum of the magnitudes.
inline bool PlainBounded(const SumBound& sum, const double* values, double limit) {
  double bound = sum.constant;
  for (const std::size_t slot : sum.slots) {
    const double v = values[slot];
    if (!WrittenExactly(v)) return false;
    bound += std::fabs(v);
  }
  return bound < kPlainLimit && bound < limit;
}

// The highest magnitude of every step's result in this pass, with the variables as they are
// and the dice at their highest; false when a value's text is not exact, a result could reach
// 1E15, or a MOD could fail or convert out of 32 bits.
// The value itself stays below `limit` as well.
bool Bounded(const std::vector<CompiledStep>& steps, const SumBound& sum,
             const VariableTables& tables, double limit = kPlainLimit) {
  if (sum.plain) return PlainBounded(sum, tables.TmpVal.data(), limit);
  double stack[kMaxStack];
  std::size_t top = 0;
  for (const CompiledStep& step : steps) {
    double bound = 0;
    switch (step.kind) {
      case CompiledStep::Kind::Number: bound = static_cast<double>(step.number); break;
      case CompiledStep::Kind::Variable: {
        const double v = tables.TmpVal[step.slot];
        if (!WrittenExactly(v)) return false;
        bound = std::fabs(v);
        break;
      }
      case CompiledStep::Kind::Dice:
      case CompiledStep::Kind::Keep: bound = Highest(step); break;
      case CompiledStep::Kind::Item: {
        std::int64_t value = 0;
        if (!ItemValue(step, tables, value)) return false;
        bound = std::fabs(static_cast<double>(value));
        break;
      }
      case CompiledStep::Kind::Add:
      case CompiledStep::Kind::Subtract:
        bound = stack[top - 2] + stack[top - 1];
        top -= 2;
        break;
      case CompiledStep::Kind::Multiply:
        bound = stack[top - 2] * stack[top - 1];
        top -= 2;
        break;
      case CompiledStep::Kind::Mod:
        // The divisor is a number or a variable, so its bound is its magnitude.
        if (stack[top - 2] > kMaxInt32Value || stack[top - 1] > kMaxInt32Value ||
            stack[top - 1] == 0)
          return false;
        bound = std::fmin(stack[top - 2], stack[top - 1]);
        top -= 2;
        break;
    }
    if (!(bound < kPlainLimit)) return false;
    stack[top++] = bound;
  }
  return stack[0] < limit;
}

// Bounded and UntracedValue in one walk, for steps that draw nothing: the same bounds and the
// same decisions, and where they pass, the value in `value` (each step's result is found only
// once its bound is known to be below 1E15, so no sum or product leaves 64 bits).
bool CheckedValue(const std::vector<CompiledStep>& steps, const VariableTables& tables,
                  double limit, std::int64_t& value, double product[2]) {
  double bounds[kMaxStack];
  std::int64_t values[kMaxStack];
  std::size_t top = 0;  // the entries in use
  const double* variables = tables.TmpVal.data();
  for (const CompiledStep& step : steps) {
    switch (step.kind) {
      case CompiledStep::Kind::Number:
        bounds[top] = static_cast<double>(step.number);
        values[top++] = step.number;
        break;
      case CompiledStep::Kind::Variable: {
        const double v = variables[step.slot];
        if (!WrittenExactly(v)) return false;
        bounds[top] = std::fabs(v);
        values[top++] = static_cast<std::int64_t>(v);
        break;
      }
      case CompiledStep::Kind::Item: {
        std::int64_t item = 0;
        if (!ItemValue(step, tables, item)) return false;
        bounds[top] = std::fabs(static_cast<double>(item));
        values[top++] = item;
        break;
      }
      case CompiledStep::Kind::Dice:
      case CompiledStep::Kind::Keep: return false;
      case CompiledStep::Kind::Add:
        --top;
        bounds[top - 1] += bounds[top];
        if (!(bounds[top - 1] < kPlainLimit)) return false;
        values[top - 1] += values[top];
        break;
      case CompiledStep::Kind::Subtract:
        --top;
        bounds[top - 1] += bounds[top];
        if (!(bounds[top - 1] < kPlainLimit)) return false;
        values[top - 1] -= values[top];
        break;
      case CompiledStep::Kind::Multiply:
        --top;
        bounds[top - 1] *= bounds[top];
        if (!(bounds[top - 1] < kPlainLimit)) return false;
        product[0] = static_cast<double>(values[top - 1]);
        product[1] = static_cast<double>(values[top]);
        values[top - 1] *= values[top];
        break;
      case CompiledStep::Kind::Mod: {
        // The divisor is a number or a variable, so its bound is its magnitude.
        --top;
        const double a = bounds[top - 1], b = bounds[top];
        if (a > kMaxInt32Value || b > kMaxInt32Value || b == 0) return false;
        bounds[top - 1] = a < b ? a : b;
        // Both within 32 bits and neither -2^31 (their magnitudes are bounded by 2^31 - 1): the
        // narrower division gives the same remainder, and in a fraction of the time.
        values[top - 1] =
            static_cast<std::int32_t>(values[top - 1]) % static_cast<std::int32_t>(values[top]);
        break;
      }
    }
  }
  value = values[0];
  return bounds[0] < limit;
}

// Trace text written with plain stores into room its caller has made, each writer returning
// the end of what it wrote: a line's pieces are handed to the log in one append.
inline char16_t* Put(char16_t* p, TextView text) {
  std::copy(text.begin(), text.end(), p);
  return p + text.size();
}

// The room the text of any value takes, at most: a sign, 15 digits, a point and "E-308".
constexpr std::size_t kMaxNumberText = 32;

// The units a whole value's digits are moved in (at least kMaxNumberDigits).
constexpr std::size_t kMaxDigitsRoom = 16;

// The text AppendNumberText writes of a whole value below 1E15 in magnitude, `whole`: its
// digits behind a "-" for a negative one (-0 is 0). It may write up to kMaxNumberText units.
char16_t* PutAnyWhole(char16_t* p, std::int64_t whole) {
  auto u = static_cast<std::uint64_t>(whole);
  if (whole < 0) {
    *p++ = u'-';
    u = 0 - u;
  }
  // At most 15 digits, written from the last, two at a time, into the second half of `digits`,
  // and moved with its first half's room behind them in one fixed move.
  char16_t digits[2 * kMaxDigitsRoom];
  char16_t* const end = digits + kMaxDigitsRoom;
  char16_t* q = end;
  for (; u >= 100; u /= 100) {
    const auto pair = static_cast<unsigned>(u % 100);
    *--q = static_cast<char16_t>(u'0' + pair % 10);
    *--q = static_cast<char16_t>(u'0' + pair / 10);
  }
  if (u >= 10) {
    *--q = static_cast<char16_t>(u'0' + u % 10);
    *--q = static_cast<char16_t>(u'0' + u / 10);
  } else {
    *--q = static_cast<char16_t>(u'0' + u);
  }
  std::memcpy(p, q, kMaxDigitsRoom * sizeof(char16_t));
  return p + (end - q);
}

// PutAnyWhole, with 0 to 99 (the usual dice totals) inline.
[[gnu::always_inline]] inline char16_t* PutWhole(char16_t* p, std::int64_t whole) {
  const auto u = static_cast<std::uint64_t>(whole);
  if (u < 10) {
    *p++ = static_cast<char16_t>(u'0' + u);
    return p;
  }
  if (u < 100) {
    *p++ = static_cast<char16_t>(u'0' + u / 10);
    *p++ = static_cast<char16_t>(u'0' + u % 10);
    return p;
  }
  return PutAnyWhole(p, whole);
}

// A traced line's text as it is written into a buffer kept from line to line: room for the
// margin first (written last, once the line's rolls are made), then the terms' lines, then
// the "Calc:" line.
class TraceLine {
 public:
  TraceLine(std::vector<char16_t>& buffer, std::size_t margin)
      : buffer_(buffer), margin_(margin), end_(margin) {}
  // Room for `n` more units at the end; the pointer stands until the next call.
  char16_t* Room(std::size_t n) {
    if (buffer_.size() < end_ + n) Grow(end_ + n);
    return buffer_.data() + end_;
  }
  void Wrote(const char16_t* end) { end_ = static_cast<std::size_t>(end - buffer_.data()); }
  // The units of the terms' lines written so far (the trace the text path builds apart).
  std::size_t Terms() const { return end_ - margin_; }
  TextView TermsText() const { return TextView(buffer_.data() + margin_, Terms()); }
  std::size_t margin() const { return margin_; }
  char16_t* data() { return buffer_.data(); }
  std::size_t size() const { return end_; }

 private:
  [[gnu::noinline]] void Grow(std::size_t n) { buffer_.resize(std::max(n, 2 * buffer_.size())); }
  std::vector<char16_t>& buffer_;
  std::size_t margin_;
  std::size_t end_;
};

// The value of the steps; `product` gets the two operands of the last product.
// With `trace`, each term's long-results line is written to it and its total to `totals`;
// `spill` holds a copy of the terms' lines for a term that the engine rolls into a text.
std::int64_t Value(const std::vector<CompiledStep>& steps, const VariableTables& tables,
                   const std::int64_t* callValues, double product[2], const Text* read = nullptr,
                   TraceLine* trace = nullptr, std::vector<double>* totals = nullptr,
                   Text* spill = nullptr) {
  std::int64_t stack[kMaxStack];
  std::size_t top = 0;
  for (const CompiledStep& step : steps) {
    std::int64_t value = 0;
    switch (step.kind) {
      case CompiledStep::Kind::Number: value = step.number; break;
      case CompiledStep::Kind::Variable:
        value = static_cast<std::int64_t>(tables.TmpVal[step.slot]);
        break;
      case CompiledStep::Kind::Dice:
        if (trace) {
          // The term as passed, "= ", its rolls, "= ", its total, a line end.
          const TextView term(read->data() + step.start, step.end - step.start);
          const double count = step.reading.count;
          const std::size_t dice = count >= 1 && count <= static_cast<double>(kDiceBatch)
                                       ? static_cast<std::size_t>(count)
                                       : 0;
          char16_t* const start =
              trace->Room(term.size() + 2 + dice * kMaxRollText + kMaxNumberText + 4);
          char16_t* p = Put(start, term);
          p = Put(p, u"= "sv);
          double total = 0;
          if (!RollReadTermInto(step.reading, trace->Terms() + static_cast<std::size_t>(p - start),
                                p, total)) {
            // The engine's text way, from the trace as the text path holds it.
            trace->Wrote(p);
            spill->assign(trace->TermsText());
            const std::size_t before = spill->size();
            total = RollReadTermRolls(step.reading, *spill);
            const TextView rolls = TextView(*spill).substr(before);
            p = Put(trace->Room(rolls.size() + kMaxNumberText + 4), rolls);
          }
          p = Put(p, u"= "sv);
          p = PutWhole(p, static_cast<std::int64_t>(total));
          p = Put(p, u"\r\n"sv);
          trace->Wrote(p);
          totals->push_back(total);
          value = static_cast<std::int64_t>(total);
        } else {
          value = static_cast<std::int64_t>(RollReadTerm(step.reading));
        }
        break;
      case CompiledStep::Kind::Keep: value = callValues[step.slot]; break;
      case CompiledStep::Kind::Item: ItemValue(step, tables, value); break;
      case CompiledStep::Kind::Add:
        value = stack[top - 2] + stack[top - 1];
        top -= 2;
        break;
      case CompiledStep::Kind::Subtract:
        value = stack[top - 2] - stack[top - 1];
        top -= 2;
        break;
      case CompiledStep::Kind::Multiply:
        product[0] = static_cast<double>(stack[top - 2]);
        product[1] = static_cast<double>(stack[top - 1]);
        value = stack[top - 2] * stack[top - 1];
        top -= 2;
        break;
      case CompiledStep::Kind::Mod:
        value = stack[top - 2] % stack[top - 1];
        top -= 2;
        break;
    }
    stack[top++] = value;
  }
  return stack[0];
}

// Value without a trace, as the most lines run: the same steps, the same draws in the same
// order.
std::int64_t UntracedValue(const std::vector<CompiledStep>& steps, const double* values,
                           const VariableTables& tables, const std::int64_t* callValues,
                           double product[2]) {
  std::int64_t stack[kMaxStack];
  std::int64_t* top = stack;
  for (const CompiledStep& step : steps) {
    switch (step.kind) {
      case CompiledStep::Kind::Number: *top++ = step.number; break;
      case CompiledStep::Kind::Variable:
        *top++ = static_cast<std::int64_t>(values[step.slot]);
        break;
      case CompiledStep::Kind::Dice:
        *top++ = static_cast<std::int64_t>(RollReadTerm(step.reading));
        break;
      case CompiledStep::Kind::Keep: *top++ = callValues[step.slot]; break;
      case CompiledStep::Kind::Item: {
        std::int64_t value = 0;
        ItemValue(step, tables, value);
        *top++ = value;
        break;
      }
      case CompiledStep::Kind::Add:
        --top;
        top[-1] += top[0];
        break;
      case CompiledStep::Kind::Subtract:
        --top;
        top[-1] -= top[0];
        break;
      case CompiledStep::Kind::Multiply:
        --top;
        product[0] = static_cast<double>(top[-1]);
        product[1] = static_cast<double>(top[0]);
        top[-1] *= top[0];
        break;
      case CompiledStep::Kind::Mod:
        --top;
        top[-1] %= top[0];
        break;
    }
  }
  return stack[0];
}

// UntracedValue, without its call for a side of one number or one variable (the right side of
// most IF lines).
inline std::int64_t QuickValue(const std::vector<CompiledStep>& steps, const double* values,
                               const VariableTables& tables, const std::int64_t* callValues,
                               double product[2]) {
  if (steps.size() == 1) {
    const CompiledStep& step = steps.front();
    if (step.kind == CompiledStep::Kind::Number) return step.number;
    if (step.kind == CompiledStep::Kind::Variable)
      return static_cast<std::int64_t>(values[step.slot]);
  }
  return UntracedValue(steps, values, tables, callValues, product);
}

// The text the calculation saw once its dice were rolled, as pieces: the read text with each
// value's text and each term's total in place. Read once per line into `line.pieces`.
void ReadPieces(CompiledAssignment& line) {
  line.pieces.clear();
  line.written.clear();
  std::size_t room = kTracePadding;
  std::size_t call = 0;
  std::size_t term = 0;
  std::size_t item = 0;  // the Item steps in the order they stand, left side then right side
  const auto nextItem = [&] {
    for (std::size_t seen = 0, k = 0;; ++k) {
      const CompiledStep& step =
          k < line.left.size() ? line.left[k] : line.right[k - line.left.size()];
      if (step.kind == CompiledStep::Kind::Item && seen++ == item) {
        ++item;
        return k;
      }
    }
  };
  const auto nextTerm = [&](std::size_t& k, std::size_t& from) {
    // The terms in the order they stand in the text: the left side's, then the right side's.
    for (; k < line.left.size() + line.right.size(); ++k) {
      const CompiledStep& step =
          k < line.left.size() ? line.left[k] : line.right[k - line.left.size()];
      if (step.kind == CompiledStep::Kind::Dice) {
        from = step.start;
        return &step;
      }
    }
    from = kNoPos;
    return static_cast<const CompiledStep*>(nullptr);
  };
  const auto add = [&](TracePiece::Kind kind, std::size_t index) {
    line.pieces.push_back({kind, 0, 0, index});
    room += kMaxNumberText;  // a call's text is added in the pass
  };
  std::size_t k = 0, at = 0;
  const CompiledStep* next = nextTerm(k, at);
  const Text& read = line.read;
  for (std::size_t i = 0; i < read.size();) {
    if (i == at) {
      add(TracePiece::Kind::Total, term++);
      i = next->end;
      ++k;
      next = nextTerm(k, at);
      continue;
    }
    const char16_t c = read[i];
    if (c == kCallMark) {
      add(TracePiece::Kind::Call, call++);
      ++i;
    } else if (c == kItemMark) {
      add(TracePiece::Kind::Item, nextItem());
      ++i;
    } else if (IsMark(c)) {
      add(TracePiece::Kind::Variable, c - kFirstMark);
      ++i;
    } else {
      std::size_t j = i + 1;  // the text up to the next value or term, as written
      while (j < read.size() && j != at && !IsMark(read[j])) ++j;
      line.pieces.push_back({TracePiece::Kind::Written, line.written.size(), j - i, 0});
      line.written.append(read, i, j - i);
      room += j - i;
      i = j;
    }
  }
  line.written.append(kTracePadding, u' ');
  line.pieceRoom = room;
  const auto terms = [](const std::vector<CompiledStep>& steps) {
    for (const CompiledStep& step : steps)
      if (step.kind == CompiledStep::Kind::Dice) return true;
    return false;
  };
  line.leftTerms = terms(line.left);
  line.rightTerms = terms(line.right);
}

// The pieces of the line written at `out` for this pass; returns their end. Every value and
// total of a pass is whole and below 1E15 (the pass conditions), so its text is its digits. They take at most
// line.pieceRoom units and the calls' texts, and may write up to kTracePadding units of
// scratch behind their end.
char16_t* PutPieces(const CompiledAssignment& line, const VariableTables& tables,
                    const std::vector<double>& totals, const std::vector<Text>& callTexts,
                    char16_t* out) {
  const char16_t* const written = line.written.data();
  for (const TracePiece& piece : line.pieces) {
    switch (piece.kind) {
      case TracePiece::Kind::Written:
        if (piece.length <= kTracePadding)
          std::memcpy(out, written + piece.at, kTracePadding * sizeof(char16_t));
        else std::copy_n(written + piece.at, piece.length, out);
        out += piece.length;
        break;
      case TracePiece::Kind::Variable:
        out = PutWhole(out, static_cast<std::int64_t>(tables.TmpVal[piece.index]));
        break;
      case TracePiece::Kind::Total:
        out = PutWhole(out, static_cast<std::int64_t>(totals[piece.index]));
        break;
      case TracePiece::Kind::Call: out = Put(out, callTexts[piece.index]); break;
      case TracePiece::Kind::Item: {
        const std::size_t k = piece.index;
        const CompiledStep& step =
            k < line.left.size() ? line.left[k] : line.right[k - line.left.size()];
        std::int64_t value = 0;
        const Text* text = nullptr;
        ItemValue(step, tables, value, &text);
        out = Put(out, *text);
        break;
      }
    }
  }
  return out;
}

// Margins up to this width are written into the line's buffer; a wider one (a margin that a
// loop widens every pass) is appended on its own, so the buffer stays small.
constexpr std::size_t kBufferedMargin = 256;

// The line's trace as the text path writes it: an assignment's margin, its terms' lines and
// its "Calc:" line; an IF's the same, its "Calc:" line written "If : ...: True" or ": False"
// when no term's line comes first. The terms' lines are in `trace` already; the margin fails as
// AppendMargin fails, before anything is appended to the log, which takes the line at once.
void AppendTrace(const CompiledAssignment& line, const VariableTables& tables, double value,
                 const std::vector<double>& totals, const std::vector<Text>& callTexts,
                 TraceLine& trace, Text& log) {
  const bool ifLine = line.condition && trace.Terms() == 0;
  if (trace.margin() == 0 && ScriptMargin().width != 0) AppendMargin(log);  // a wide one
  else if (log.size() > kMaxTraceLength - trace.margin()) RaiseOutOfMemory();
  // "Calc: ", the rolled text, "=", a blank, the value, CR LF.
  std::size_t room = line.pieceRoom + kMaxNumberText + 16;
  for (std::size_t k = 0; k < line.calls; ++k) room += callTexts[k].size();
  char16_t* p = trace.Room(room);
  p = ifLine ? Put(p, u"If : "sv) : Put(p, u"Calc: "sv);
  p = PutPieces(line, tables, totals, callTexts, p);
  if (ifLine && value == 0) {
    p = Put(p, u": False"sv);
  } else if (ifLine && value == -1) {
    p = Put(p, u": True"sv);
  } else {
    *p++ = u'=';
    if (!(value < 0)) *p++ = u' ';
    p = PutWhole(p, static_cast<std::int64_t>(value));
  }
  p = Put(p, u"\r\n"sv);
  trace.Wrote(p);
  std::fill_n(trace.data(), trace.margin(), u' ');
  log.append(trace.data(), trace.size());
}

}  // namespace

// The pass conditions of a read expression: every step's result stays below its bound, so the
// evaluator writes each one exactly, and the value below `limit`; the right side's first
// product is not negative.
inline bool Passes(const CompiledAssignment& line, const VariableTables& tables,
                   double limit = kPlainLimit) {
  const double* values = tables.TmpVal.data();
  if (line.leftSum.plain ? !PlainBounded(line.leftSum, values, limit)
                         : !Bounded(line.left, line.leftSum, tables, limit))
    return false;
  if (line.comparison == Comparison::None) return true;
  for (std::size_t k = 0; k < line.rightLead; ++k)
    if (line.right[k].kind == CompiledStep::Kind::Variable && values[line.right[k].slot] < 0)
      return false;
  return line.rightSum.plain ? PlainBounded(line.rightSum, values, kPlainLimit)
                             : Bounded(line.right, line.rightSum, tables);
}

// Reads a FOR line as StatementFor does: the counter from the text before the first "=", the
// range substituted once, split at its first "to" and the first "step" after it, each part
// trimmed. TextOnly unless the counter is a declared variable whose written name no name
// captures past its first character, and every part is read by ReadExpression.
void CompileFor(CompiledFor& loop, TextView statement, const VariableTables& tables) {
  const DieTables& dieTables = CurrentDieTables();
  loop.status = CompiledAssignment::Status::TextOnly;
  loop.variables = tables.VarNames.size();
  loop.lists = tables.ListNames.size();
  if (!SameDieTables(loop.dieTables, dieTables)) loop.dieTables = dieTables;
  if (statement.find(u'@') != kNoPos || statement.find(u'"') != kNoPos) return;
  const std::size_t equals = statement.find(u'=');
  if (equals == kNoPos) return;
  const Text written = Trim(statement.substr(0, equals));
  if (written.empty()) return;
  Text rest = written.substr(1);
  const Text restWritten = rest;
  std::vector<CompiledStep> items;
  if (!SubstituteMarks(rest, tables, items) || rest != restWritten) return;
  loop.counter = Lower(written);
  loop.slot = FindVariable(tables, loop.counter);
  if (loop.slot == kNoPos) return;

  Text range = Trim(statement.substr(equals + 1));
  items.clear();
  if (!SubstituteMarks(range, tables, items)) return;
  const std::size_t to = FindLower(range, u"to");
  if (to == kNoPos) return;
  // The item marks of each part, in the order they stand.
  std::size_t item = 0;
  const auto read = [&](TextView text, CompiledAssignment& part) {
    const Text trimmed = Trim(text);
    std::vector<CompiledStep> own;
    for (const char16_t c : trimmed)
      if (c == kItemMark) own.push_back(items[item++]);
    part.condition = true;
    part.quiet = true;
    part.traced = false;
    part.calls = 0;
    if (!ReadExpression(trimmed, part, dieTables, {}, own)) return false;
    part.leftSum = ReadBound(part.left);
    part.rightSum = ReadBound(part.right);
    return true;
  };
  if (!read(TextView(range).substr(0, to), loop.start)) return;
  const Text after = Trim(TextView(range).substr(to + 2));
  const std::size_t at = FindLower(after, u"step");
  loop.stepWritten = at != kNoPos;
  if (loop.stepWritten) {
    if (!read(TextView(after).substr(0, at), loop.end) ||
        !read(TextView(after).substr(at + 4), loop.step))
      return;
  } else if (!read(after, loop.end)) {
    return;
  }
  loop.status = CompiledAssignment::Status::Compiled;
}

// Reads a PRINT or PRINTNL line as Print does (see CompiledPrint). TextOnly unless every part
// is read.
void CompilePrint(CompiledPrint& print, TextView statement, const VariableTables& tables) {
  const DieTables& dieTables = CurrentDieTables();
  print.status = CompiledAssignment::Status::TextOnly;
  print.variables = tables.VarNames.size();
  print.lists = tables.ListNames.size();
  if (!SameDieTables(print.dieTables, dieTables)) print.dieTables = dieTables;
  print.pieces.clear();
  if (statement.find(u'@') != kNoPos) return;
  const TextSplit split = SplitAtFirst(statement, u',');
  print.target = Lower(Trim(split.before));
  Text out = Trim(split.after);
  if (out.empty()) {
    print.status = CompiledAssignment::Status::Compiled;
    return;
  }
  std::vector<CompiledStep> items;
  if (!SubstituteMarks(out, tables, items) || !items.empty()) return;
  const auto unquoted = [&](TextView part) {
    CompiledPrint::Piece& piece = print.pieces.emplace_back();
    if (TrimView(part).empty()) {
      piece.literal = Text(part);
      return true;
    }
    CompiledAssignment& read = piece.part;
    read.condition = true;
    read.quiet = true;
    read.traced = false;
    read.calls = 0;
    if (!ReadExpression(TrimView(part), read, dieTables, {}, {})) return false;
    for (const std::vector<CompiledStep>* side : {&read.left, &read.right})
      for (const CompiledStep& step : *side)
        if (step.kind == CompiledStep::Kind::Dice || step.kind == CompiledStep::Kind::Keep)
          return false;
    read.leftSum = ReadBound(read.left);
    read.rightSum = ReadBound(read.right);
    read.status = CompiledAssignment::Status::Compiled;
    piece.calculated = true;
    return true;
  };
  const auto quoted = [&](TextView part) {
    Text& literal = print.pieces.emplace_back().literal;
    for (const char16_t c : part) {
      if (IsMark(c)) return false;
      if (c != u'"') literal += c;
    }
    return true;
  };
  // The parts as OutsideQuotes splits them.
  const TextView text = out;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t p1 = text.find(u'"', from);
    if (p1 == kNoPos) {
      if (!unquoted(text.substr(from))) return;
      break;
    }
    if (p1 > from && !unquoted(text.substr(from, p1 - from))) return;
    std::size_t p2 = text.find(u'"', p1 + 1);
    if (p2 == kNoPos) p2 = text.size() - 1;
    if (!quoted(text.substr(p1, p2 - p1 + 1))) return;
    from = p2 + 1;
  }
  print.status = CompiledAssignment::Status::Compiled;
}

bool CompiledLines::Prepared(const CompiledAssignment& line, const VariableTables& tables) {
  prepared_ = nullptr;
  const bool longResults = On(CurrentSettings().LongResults);
  if (line.counted && !longResults) return PreparedCounted(line, tables);
  if (!line.drawsNothing || longResults) return Passes(line, tables);
  // Passes' conditions, in its order, each side's value found as it is checked.
  double operands[2] = {0, 0};
  std::int64_t left = 0, right = 0;
  if (!CheckedValue(line.left, tables, kPlainLimit, left, operands)) return false;
  double value = static_cast<double>(left);
  if (line.comparison == Comparison::None) {
    // As Run: a product outside every group keeps the double's sign of a zero.
    const CompiledStep& last = line.left.back();
    if (last.kind == CompiledStep::Kind::Multiply && last.number == 0)
      value = operands[0] * operands[1];
  } else {
    const double* values = tables.TmpVal.data();
    for (std::size_t k = 0; k < line.rightLead; ++k)
      if (line.right[k].kind == CompiledStep::Kind::Variable && values[line.right[k].slot] < 0)
        return false;
    if (!CheckedValue(line.right, tables, kPlainLimit, right, operands)) return false;
    value = Holds(line.comparison, left, right) ? -1 : 0;
  }
  prepared_ = &line;
  preparedValue_ = value;
  return true;
}

const CompiledAssignment* CompiledLines::Read(std::int32_t index, bool condition,
                                              TextView statement, const VariableTables& tables) {
  if (!enabled_) return nullptr;
  if (lines_.empty()) lines_.resize(lineCount_);
  CompiledAssignment& line = lines_[static_cast<std::size_t>(index - 1)];
  if (line.status == CompiledAssignment::Status::Unread || !ReadAgainst(line, tables))
    Compile(line, condition, statement, tables);
  if (line.status != CompiledAssignment::Status::Compiled) return nullptr;
  if (!line.traced && On(CurrentSettings().LongResults)) return nullptr;
  return Prepared(line, tables) ? &line : nullptr;
}

const CompiledFor* CompiledLines::ReadyFor(std::int32_t index, TextView statement,
                                           const VariableTables& tables) {
  if (!enabled_) return nullptr;
  if (loops_.empty()) loops_.resize(lineCount_);
  CompiledFor& loop = loops_[static_cast<std::size_t>(index - 1)];
  if (loop.status == CompiledAssignment::Status::Unread || !ReadAgainst(loop, tables))
    CompileFor(loop, statement, tables);
  if (loop.status != CompiledAssignment::Status::Compiled) return nullptr;
  // ToInt32 takes each value: a sum within 32 bits, or a comparison's -1 or 0.
  const auto within = [&](const CompiledAssignment& part) {
    return Passes(part, tables, part.comparison == Comparison::None ? kMaxInt32Value : kPlainLimit);
  };
  if (!within(loop.start) || !within(loop.end) || (loop.stepWritten && !within(loop.step)))
    return nullptr;
  return &loop;
}

const CompiledPrint* CompiledLines::ReadyPrint(std::int32_t index, TextView statement,
                                               const VariableTables& tables) {
  if (!enabled_) return nullptr;
  if (prints_.empty()) prints_.resize(lineCount_);
  CompiledPrint& print = prints_[static_cast<std::size_t>(index - 1)];
  if (print.status == CompiledAssignment::Status::Unread || !ReadAgainst(print, tables))
    CompilePrint(print, statement, tables);
  if (print.status != CompiledAssignment::Status::Compiled) return nullptr;
  for (const CompiledPrint::Piece& piece : print.pieces)
    if (piece.calculated && !Passes(piece.part, tables)) return nullptr;
  return &print;
}

void CompiledLines::RunPrint(const CompiledPrint& print, VariableTables& tables, Text& out) {
  for (const CompiledPrint::Piece& piece : print.pieces) {
    // A part is quiet: its calculation writes no trace.
    if (piece.calculated) AppendNumberText(out, Run(piece.part, tables, trace_));
    else out += piece.literal;
  }
}

bool CompiledLines::RollCalls(const CompiledAssignment& line, Text& log) {
  if (callValues_.size() < line.calls) callValues_.resize(line.calls);
  const bool traced = On(CurrentSettings().LongResults);
  if (traced) callTexts_.resize(line.calls);
  Text rolled;
  for (const CompiledStep& step : line.left) {
    if (step.kind != CompiledStep::Kind::Keep) continue;
    rolled.clear();
    const double total = RollReadTermRolls(step.reading, rolled);
    if (traced) {
      log += step.term;
      log += u"= "sv;
      log += rolled;
      log += u"= "sv;
      AppendNumberText(log, total);
      log += u"\r\n"sv;
    }
    const Text kept = KeepRolledDice(step.highest, static_cast<double>(step.number), rolled, log);
    if (kept == kScriptErrorMarker) return false;
    if (traced) callTexts_[step.slot] = kept;
    // "+" and a face for each kept die (no face is negative, so no sign was folded).
    std::int64_t sum = 0, face = 0;
    for (const char16_t c : kept) {
      if (c == u'+') {
        sum += face;
        face = 0;
      } else {
        face = face * 10 + (c - u'0');
      }
    }
    callValues_[step.slot] = sum + face;
  }
  return true;
}

double CompiledLines::RunSteps(const CompiledAssignment& line, VariableTables& tables, Text& log) {
  Reseed();
  const bool traced = !line.quiet && On(CurrentSettings().LongResults);
  if (!traced) {
    double operands[2] = {0, 0};
    const double* values = tables.TmpVal.data();
    const std::int64_t left = QuickValue(line.left, values, tables, callValues_.data(), operands);
    double value;
    if (line.comparison != Comparison::None) {
      value =
          Holds(line.comparison, left, QuickValue(line.right, values, tables, nullptr, operands))
              ? -1
              : 0;
    } else {
      value = static_cast<double>(left);
      const CompiledStep& last = line.left.back();
      if (last.kind == CompiledStep::Kind::Multiply && last.number == 0)
        value = operands[0] * operands[1];
    }
    if (!line.condition) tables.TmpVal[line.target] = value;
    return value;
  }
  const std::size_t margin = ScriptMargin().width;
  TraceLine written(line_, margin <= kBufferedMargin ? margin : 0);
  TraceLine* const trace = &written;
  totals_.clear();
  double operands[2] = {0, 0};
  const double* values = tables.TmpVal.data();
  // A side without a dice term writes no trace line of its own.
  const std::int64_t left =
      line.leftTerms ? Value(line.left, tables, callValues_.data(), operands, &line.read, trace,
                             &totals_, &trace_)
                     : QuickValue(line.left, values, tables, callValues_.data(), operands);
  double value = static_cast<double>(left);
  // A product outside every group is the evaluator's last step, and its double can be -0 (0
  // times a negative value), which the stored value keeps; a group's result is written as text,
  // which makes it 0.
  const CompiledStep& last = line.left.back();
  if (last.kind == CompiledStep::Kind::Multiply && last.number == 0)
    value = operands[0] * operands[1];
  if (line.comparison != Comparison::None)
    value = Holds(line.comparison, left,
                  line.rightTerms ? Value(line.right, tables, nullptr, operands, &line.read, trace,
                                          &totals_, &trace_)
                                  : QuickValue(line.right, values, tables, nullptr, operands))
                ? -1
                : 0;
  AppendTrace(line, tables, value, totals_, callTexts_, written, log);
  if (!line.condition) tables.TmpVal[line.target] = value;
  return value;
}

}  // namespace zorvane
