// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "script/compiled_lines.h"

#include <array>
#include <cmath>

#include "engine/calc.h"
#include "engine/dice.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/limits.h"

namespace zorvane {
namespace {

// Magnitudes from here on are written in exponent form, and whole numbers below it are written
// with all their digits (at most 15), so a text reads back exactly what was written.
constexpr double kPlainLimit = 1e15;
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

// The text as ReplaceVars leaves it, with every inserted value standing as its variable's mark
// (as ReplaceVariableNames does it, name after name). False when a name could meet an inserted
// value, or a list reference would be replaced (its item is a text, not a number).
bool SubstituteMarks(Text& text, const VariableTables& tables) {
  if (tables.VarNames.size() > kMarks) return false;
  Text out;
  for (std::size_t v = 0; v < tables.VarNames.size(); ++v) {
    const Text& name = tables.VarNames[v];
    if (name.empty()) continue;
    if (MayMeetValue(text, name)) return false;
    std::size_t p = FindLower(text, name);
    if (p == kNoPos) continue;
    out.clear();
    std::size_t copied = 0;
    for (; p != kNoPos; p = FindLower(text, name, copied)) {
      out.append(text, copied, p - copied);
      out += static_cast<char16_t>(kFirstMark + v);
      copied = p + name.size();
    }
    out.append(text, copied, kNoPos);
    text.swap(out);
  }
  // Every list reference holds "(", which neither a line without one nor a value can bring.
  if (text.find(u'(') == kNoPos) return true;
  for (const Text& list : tables.ListNames) {
    const Text reference = list + u"(";
    if (FindLower(text, reference) != kNoPos || MayMeetValue(text, reference)) return false;
  }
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
bool ReadOperand(TextView text, std::size_t& i, std::vector<CompiledStep>& steps,
                 const DieTables& dieTables) {
  if (i >= text.size()) return false;
  CompiledStep& step = steps.emplace_back();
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
    ReadStandardTerm(text.substr(start, i - start), step.reading);
    return true;
  }
  if (count == 0 || count > kMaxNumberDigits) return false;
  step.kind = CompiledStep::Kind::Number;
  step.number = WholeNumber(text.substr(start, count));
  return true;
}

bool ReadSum(TextView text, std::size_t& i, std::vector<CompiledStep>& steps,
             const DieTables& dieTables, int depth);

void PushOperator(std::vector<CompiledStep>& steps, CompiledStep::Kind kind) {
  steps.emplace_back().kind = kind;
}

// primary := operand | "(" sum ")"
bool ReadPrimary(TextView text, std::size_t& i, std::vector<CompiledStep>& steps,
                 const DieTables& dieTables, int depth) {
  SkipSpaces(text, i);
  if (i < text.size() && text[i] == u'(') {
    ++i;
    if (depth >= kMaxNesting || !ReadSum(text, i, steps, dieTables, depth + 1)) return false;
    if (i == text.size() || text[i] != u')') return false;
    ++i;
  } else if (!ReadOperand(text, i, steps, dieTables)) {
    return false;
  }
  SkipSpaces(text, i);
  return true;
}

// product := primary (("*" | " MOD ") primary)*, where MOD takes a number or a variable on its
// right (its divisor is known before the pass) and is written between spaces or parentheses,
// so that no dice term or name can take in its letters.
bool ReadProduct(TextView text, std::size_t& i, std::vector<CompiledStep>& steps,
                 const DieTables& dieTables, int depth) {
  if (!ReadPrimary(text, i, steps, dieTables, depth)) return false;
  for (;;) {
    if (StepsToOperator(text, i, u"*")) {
      if (!ReadPrimary(text, i, steps, dieTables, depth)) return false;
      PushOperator(steps, CompiledStep::Kind::Multiply);
      steps.back().number = depth;
    } else if (i > 0 && (text[i - 1] == u' ' || text[i - 1] == u')') &&
               StepsToOperator(text, i, u"MOD")) {
      if (i == text.size() || text[i] != u' ') return false;
      if (!ReadPrimary(text, i, steps, dieTables, depth)) return false;
      const CompiledStep::Kind divisor = steps.back().kind;
      if (divisor != CompiledStep::Kind::Number && divisor != CompiledStep::Kind::Variable)
        return false;
      PushOperator(steps, CompiledStep::Kind::Mod);
    } else {
      return true;
    }
  }
}

// sum := product (("+" | "-") product)*; its first product has no sign of its own.
bool ReadSum(TextView text, std::size_t& i, std::vector<CompiledStep>& steps,
             const DieTables& dieTables, int depth) {
  if (!ReadProduct(text, i, steps, dieTables, depth)) return false;
  while (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    const bool minus = text[i] == u'-';
    ++i;
    if (!ReadProduct(text, i, steps, dieTables, depth)) return false;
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
    const bool operand = step.kind == CompiledStep::Kind::Number ||
                         step.kind == CompiledStep::Kind::Variable ||
                         step.kind == CompiledStep::Kind::Dice;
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
bool ReadExpression(TextView text, CompiledAssignment& line, const DieTables& dieTables) {
  line.left.clear();
  line.right.clear();
  line.comparison = Comparison::None;
  if (text.empty() || kMaxGrowth * text.size() >= kMaxTextLength) return false;
  std::size_t i = 0;
  if (!ReadSum(text, i, line.left, dieTables, 0) || !FitsStack(line.left)) return false;
  if (i == text.size()) return true;
  for (const ComparisonText& c : kComparisons) {
    if (text.substr(i, c.text.size()) != c.text) continue;
    line.comparison = c.comparison;
    i += c.text.size();
    SkipSpaces(text, i);
    if (i < text.size() && text[i] == u'(') return false;
    std::size_t lead = i;
    if (!ReadProduct(text, lead, line.right, dieTables, 0)) return false;
    line.rightLead = line.right.size();
    line.right.clear();
    return ReadSum(text, i, line.right, dieTables, 0) && i == text.size() &&
           FitsStack(line.right);
  }
  return false;
}

double Highest(const CompiledStep& step) {
  return step.kind == CompiledStep::Kind::Number
             ? static_cast<double>(step.number)
             : step.reading.count * std::fmax(step.reading.sides, 1);
}

SumBound ReadBound(const std::vector<CompiledStep>& steps) {
  SumBound bound;
  for (const CompiledStep& step : steps) {
    switch (step.kind) {
      case CompiledStep::Kind::Multiply:
      case CompiledStep::Kind::Mod: return SumBound{};
      case CompiledStep::Kind::Add:
      case CompiledStep::Kind::Subtract: break;
      case CompiledStep::Kind::Variable: bound.slots.push_back(step.slot); break;
      case CompiledStep::Kind::Number:
      case CompiledStep::Kind::Dice: bound.constant += Highest(step); break;
    }
  }
  bound.plain = true;
  return bound;
}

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
  if (statement.find(u'@') != kNoPos || statement.find(u'"') != kNoPos) return;

  line.condition = condition;
  Text expression;
  if (condition) {
    expression = statement;
  } else {
    const std::size_t equals = statement.find(u'=');
    if (equals == kNoPos) return;
    const Text written = Trim(statement.substr(0, equals));
    if (written.empty()) return;
    Text rest = written.substr(1);
    const Text restWritten = rest;
    if (!SubstituteMarks(rest, tables) || rest != restWritten) return;
    const std::size_t target = FindVariable(tables, Lower(written));
    if (target == kNoPos) return;
    line.target = target;
    expression = Trim(statement.substr(equals + 1));
  }
  if (!SubstituteMarks(expression, tables) || !ReadExpression(expression, line, dieTables)) return;
  line.leftSum = ReadBound(line.left);
  line.rightSum = ReadBound(line.right);
  line.status = CompiledAssignment::Status::Compiled;
}

bool NoDieTypes(const DieTables& dieTables) {
  return dieTables.ranges.empty() && dieTables.lists.empty();
}

bool ReadAgainst(const CompiledAssignment& line, const VariableTables& tables) {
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

// The highest magnitude of every step's result in this pass, with the variables as they are
// and the dice at their highest; false when a value's text is not exact, a result could reach
// 1E15, or a MOD could fail or convert out of 32 bits.
bool Bounded(const std::vector<CompiledStep>& steps, const SumBound& sum,
             const VariableTables& tables) {
  // A plain sum: every partial sum stays below the sum of the magnitudes.
  if (sum.plain) {
    double bound = sum.constant;
    for (const std::size_t slot : sum.slots) {
      const double v = tables.TmpVal[slot];
      if (!WrittenExactly(v)) return false;
      bound += std::fabs(v);
    }
    return bound < kPlainLimit;
  }
  constexpr double kInt32Max = 2147483647.0;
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
      case CompiledStep::Kind::Dice: bound = Highest(step); break;
      case CompiledStep::Kind::Add:
      case CompiledStep::Kind::Subtract: bound = stack[top - 2] + stack[top - 1]; top -= 2; break;
      case CompiledStep::Kind::Multiply: bound = stack[top - 2] * stack[top - 1]; top -= 2; break;
      case CompiledStep::Kind::Mod:
        // The divisor is a number or a variable, so its bound is its magnitude.
        if (stack[top - 2] > kInt32Max || stack[top - 1] > kInt32Max || stack[top - 1] == 0)
          return false;
        bound = std::fmin(stack[top - 2], stack[top - 1]);
        top -= 2;
        break;
    }
    if (!(bound < kPlainLimit)) return false;
    stack[top++] = bound;
  }
  return true;
}

// The value of the steps; `product` gets the two operands of the last operator.
std::int64_t Value(const std::vector<CompiledStep>& steps, const VariableTables& tables,
                   double product[2]) {
  std::int64_t stack[kMaxStack];
  std::size_t top = 0;
  for (const CompiledStep& step : steps) {
    std::int64_t value = 0;
    if (top >= 2) {
      product[0] = static_cast<double>(stack[top - 2]);
      product[1] = static_cast<double>(stack[top - 1]);
    }
    switch (step.kind) {
      case CompiledStep::Kind::Number: value = step.number; break;
      case CompiledStep::Kind::Variable:
        value = static_cast<std::int64_t>(tables.TmpVal[step.slot]);
        break;
      case CompiledStep::Kind::Dice:
        value = static_cast<std::int64_t>(RollReadTerm(step.reading));
        break;
      case CompiledStep::Kind::Add: value = stack[top - 2] + stack[top - 1]; top -= 2; break;
      case CompiledStep::Kind::Subtract: value = stack[top - 2] - stack[top - 1]; top -= 2; break;
      case CompiledStep::Kind::Multiply: value = stack[top - 2] * stack[top - 1]; top -= 2; break;
      case CompiledStep::Kind::Mod: value = stack[top - 2] % stack[top - 1]; top -= 2; break;
    }
    stack[top++] = value;
  }
  return stack[0];
}

bool Holds(Comparison comparison, std::int64_t a, std::int64_t b) {
  switch (comparison) {
    case Comparison::None: break;
    case Comparison::Equal: return a == b;
    case Comparison::NotEqual: return a != b;
    case Comparison::Less: return a < b;
    case Comparison::Greater: return a > b;
    case Comparison::LessEqual: return a <= b;
    case Comparison::GreaterEqual: return a >= b;
  }
  return false;
}

}  // namespace

const CompiledAssignment* CompiledLines::Ready(std::int32_t index, bool condition,
                                               TextView statement, const VariableTables& tables) {
  if (!enabled_ || On(CurrentSettings().LongResults)) return nullptr;
  if (lines_.empty()) lines_.resize(lineCount_);
  CompiledAssignment& line = lines_[static_cast<std::size_t>(index - 1)];
  if (line.status == CompiledAssignment::Status::Unread || !ReadAgainst(line, tables))
    Compile(line, condition, statement, tables);
  if (line.status != CompiledAssignment::Status::Compiled) return nullptr;

  // Every step's result stays below its bound, so the evaluator writes each one exactly.
  if (!Bounded(line.left, line.leftSum, tables)) return nullptr;
  if (line.comparison == Comparison::None) return &line;
  for (std::size_t k = 0; k < line.rightLead; ++k)
    if (line.right[k].kind == CompiledStep::Kind::Variable && tables.TmpVal[line.right[k].slot] < 0)
      return nullptr;
  return Bounded(line.right, line.rightSum, tables) ? &line : nullptr;
}

double CompiledLines::Run(const CompiledAssignment& line, VariableTables& tables) {
  Reseed();
  double operands[2] = {0, 0};
  const std::int64_t left = Value(line.left, tables, operands);
  double value = static_cast<double>(left);
  // A product outside every group is the evaluator's last step, and its double can be -0 (0
  // times a negative value), which the stored value keeps; a group's result is written as text,
  // which makes it 0.
  const CompiledStep& last = line.left.back();
  if (last.kind == CompiledStep::Kind::Multiply && last.number == 0)
    value = operands[0] * operands[1];
  if (line.comparison != Comparison::None)
    value = Holds(line.comparison, left, Value(line.right, tables, operands)) ? -1 : 0;
  if (!line.condition) tables.TmpVal[line.target] = value;
  return value;
}

}  // namespace zorvane
