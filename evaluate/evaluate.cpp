// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "evaluate/evaluate.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/number.h"

namespace zorvane {

// ---------------------------------------------------------------------------------------------
// Text helpers

Text RemoveWhitespace(TextView text) {
  Text out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') out.push_back(c);
  return out;
}

namespace {

bool IsSign(char16_t c) { return c == u'+' || c == u'-'; }

// Replaces the leftmost occurrence of the pair (a, b) by c until none is left. Scanning with a
// stack gives the same text: the stack never holds a pair, so a pair formed at its top is the
// leftmost one of the whole text.
void FoldPair(Text& text, char16_t a, char16_t b, char16_t c) {
  std::size_t top = 0;  // text[0, top) is the stack
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[top++] = text[i];
    while (top >= 2 && text[top - 2] == a && text[top - 1] == b) {
      top -= 2;
      text[top++] = c;
    }
  }
  text.resize(top);
}

bool HasSignPair(const Text& text) {
  for (std::size_t i = 1; i < text.size(); ++i)
    if (IsSign(text[i]) && IsSign(text[i - 1])) return true;
  return false;
}

}  // namespace

void FoldSigns(Text& text) {
  if (!HasSignPair(text)) return;
  FoldPair(text, u'+', u'+', u'+');
  FoldPair(text, u'-', u'-', u'+');
  FoldPair(text, u'-', u'+', u'-');
  FoldPair(text, u'+', u'-', u'-');
}

std::size_t FindClosingParen(TextView text) {
  int depth = 1;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == u'(') ++depth;
    else if (text[i] == u')') --depth;
    if (depth == 0) return i;
  }
  return kNoPos;
}

int CountOccurrences(TextView text, TextView sought) {
  if (sought.empty()) return 0;
  int count = 0;
  for (std::size_t p = text.find(sought); p != kNoPos; p = text.find(sought, p + 1)) {
    if (count == kMaxOccurrenceCount) RaiseOverflow();
    ++count;
  }
  return count;
}

std::size_t LastOccurrence(std::size_t limit, TextView text, TextView sought) {
  const TextView within = text.substr(0, limit < text.size() ? limit : text.size());
  if (sought.empty() || within.size() < sought.size()) return kNoPos;
  return within.rfind(sought);
}

// ---------------------------------------------------------------------------------------------
// Operands

namespace {

// The scans below read an operand's characters. In a symbolic reading (kSymbolic) a placeholder
// stands for the digits of a value not known yet, and is read as a digit: a value that is not
// negative is written as digits and at most one point, which every scan reads as digits.
template <bool kSymbolic>
bool DigitLike(char16_t c) {
  return IsDigit(c) || (kSymbolic && IsPlaceholder(c));
}

// The number characters: capital D and E only.
template <bool kSymbolic>
bool IsNumberChar(char16_t c) {
  return DigitLike<kSymbolic>(c) || c == u'D' || c == u'E' || c == u'.';
}

// Does a mantissa (a digit, or a point behind a digit) end just before position i?
template <bool kSymbolic>
bool MantissaEndsBefore(TextView s, std::size_t i) {
  if (i == 0) return false;
  if (DigitLike<kSymbolic>(s[i - 1])) return true;
  return s[i - 1] == u'.' && i >= 2 && DigitLike<kSymbolic>(s[i - 2]);
}

// An operand's text includes its exponent: behind a mantissa, an exponent letter (E, D, or a
// lower-case e) with an optional sign and digits. The sign of such an exponent is no operator,
// and a lower-case "e" there is a number character. Outside an exponent both keep their old
// meaning, so "abc" and "5-3" read as before.
template <bool kSymbolic>
bool ExponentSign(TextView s, std::size_t i) {
  if (i < 2 || i + 1 >= s.size() || (s[i] != u'+' && s[i] != u'-')) return false;
  const char16_t e = s[i - 1];
  return (e == u'E' || e == u'e' || e == u'D') && MantissaEndsBefore<kSymbolic>(s, i - 1) &&
         DigitLike<kSymbolic>(s[i + 1]);
}

template <bool kSymbolic>
bool IsExponentLetter(TextView s, std::size_t i) {
  if (s[i] != u'e' || !MantissaEndsBefore<kSymbolic>(s, i) || i + 1 >= s.size()) return false;
  return DigitLike<kSymbolic>(s[i + 1]) || ExponentSign<kSymbolic>(s, i + 1);
}

// A character that goes on with the operand standing around position i.
template <bool kSymbolic>
bool InOperand(TextView s, std::size_t i) {
  return IsNumberChar<kSymbolic>(s[i]) || IsExponentLetter<kSymbolic>(s, i) ||
         ExponentSign<kSymbolic>(s, i);
}

// The first occurrence of an operator at or after `from`, passing over the sign of an
// exponent ("1E+20+1" has one "+" operator).
template <bool kSymbolic>
std::size_t FindOperator(TextView s, TextView op, std::size_t from) {
  std::size_t p = s.find(op, from);
  if (op.size() == 1 && (op[0] == u'+' || op[0] == u'-'))
    while (p != kNoPos && ExponentSign<kSymbolic>(s, p)) p = s.find(op, p + 1);
  return p;
}

// Where the operand left of an operator begins: back from the operator over the operand's
// characters; a "-" belongs to it only as the first character of the left text.
template <bool kSymbolic>
std::size_t LeftOperandStart(TextView left) {
  for (std::size_t i = left.size(); i-- > 0;) {
    const char16_t c = left[i];
    if (c == u'-' && i == 0) return 0;
    if (!InOperand<kSymbolic>(left, i)) return i + 1;
  }
  return 0;
}

// How long the operand right of an operator is: the operand's characters and, outside the
// additive level, a leading sign that a digit or a point follows (2*-3, 2*+3, 2^-1).
template <bool kSymbolic>
std::size_t RightOperandLength(OperatorClass op, TextView right) {
  std::size_t j = 0;
  if (op != OperatorClass::Additive && right.size() > 1 && (right[0] == u'-' || right[0] == u'+') &&
      (DigitLike<kSymbolic>(right[1]) || right[1] == u'.'))
    j = 1;
  for (; j < right.size(); ++j)
    if (!InOperand<kSymbolic>(right, j)) return j;
  return right.size();
}

}  // namespace

bool IsExponentSign(TextView s, std::size_t i) { return ExponentSign<false>(s, i); }

bool IsSymbolicExponentLetter(TextView s, std::size_t i) {
  if (i >= s.size() || (s[i] != u'E' && s[i] != u'e')) return false;
  if (!MantissaEndsBefore<true>(s, i) || i + 1 >= s.size()) return false;
  return DigitLike<true>(s[i + 1]) || ExponentSign<true>(s, i + 1);
}

void Splits(OperatorClass op, Text& left, Text& right, double& larg, double& rarg) {
  const std::size_t start = LeftOperandStart<false>(left);
  larg = ReadNumber(TextView(left).substr(start));
  left.resize(start);
  const std::size_t length = RightOperandLength<false>(op, right);
  rarg = ReadNumber(TextView(right).substr(0, length));
  right.erase(0, length);
}

// ---------------------------------------------------------------------------------------------
// Evaluation

namespace {

double CheckRange(double value) {
  if (!std::isfinite(value)) RaiseOverflow();
  return value;
}

std::int64_t IntegerDivisor(double rarg) {
  if (rarg == 0.0) RaiseSyntax();
  const std::int64_t divisor = ToInt32(rarg);
  if (divisor == 0) RaiseDivisionByZero();
  return divisor;
}

double FromInt64(std::int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) RaiseOverflow();
  return static_cast<double>(value);
}

}  // namespace

double Compute(Op op, double larg, double rarg) {
  switch (op) {
    case Op::Power: {
      if (larg < 0 && rarg != std::trunc(rarg)) RaiseInvalidCall();
      if (larg == 0 && rarg < 0) RaiseDivisionByZero();
      return CheckRange(std::pow(larg, rarg));
    }
    case Op::Multiply: return CheckRange(larg * rarg);
    case Op::Divide:
      if (rarg == 0.0) RaiseSyntax();
      return CheckRange(larg / rarg);
    case Op::IntDivide: {
      const std::int64_t divisor = IntegerDivisor(rarg);
      return FromInt64(ToInt32(larg) / divisor);
    }
    case Op::Mod: {
      const std::int64_t divisor = IntegerDivisor(rarg);
      return FromInt64(ToInt32(larg) % divisor);
    }
    case Op::Add: return CheckRange(larg + rarg);
    case Op::Subtract: return CheckRange(larg - rarg);
    case Op::GreaterEqual: return larg >= rarg ? -1 : 0;
    case Op::LessEqual: return larg <= rarg ? -1 : 0;
    case Op::NotEqual: return larg != rarg ? -1 : 0;
    case Op::Greater: return larg > rarg ? -1 : 0;
    case Op::Less: return larg < rarg ? -1 : 0;
    case Op::Equal: return larg == rarg ? -1 : 0;
    case Op::Or: return static_cast<double>(ToInt32(larg) | ToInt32(rarg));
    case Op::And: return static_cast<double>(ToInt32(larg) & ToInt32(rarg));
  }
  return 0;
}

namespace {

struct Operator {
  TextView text;
  Op op;
  std::size_t searchFrom;  // "-" is searched from the second character on
};

enum class Rule {
  Power,     // absent counts as position 0; fails at the first or last character
  Additive,  // fails only at the last character
  Other,     // fails at the first or last character
};

struct Level {
  std::array<Operator, 4> operators;
  std::size_t count;
  OperatorClass cls;
  Rule rule;
};

// Tightest first. Within a level the leftmost operator is taken, so all group left to right.
//   power          := operand "^" operand
//   multiplicative := operand ("*" | "/" | "\" | "MOD") operand
//   additive       := operand ("+" | "-") operand
//   comparison2    := operand (">=" | "<=" | "<>") operand
//   comparison1    := operand (">" | "<" | "=") operand
//   logical        := operand ("|" | "&") operand
const std::array<Level, 6> kLevels{{
    {{{{u"^", Op::Power, 0}}}, 1, OperatorClass::Multiplicative, Rule::Power},
    {{{{u"*", Op::Multiply, 0},
       {u"/", Op::Divide, 0},
       {u"\\", Op::IntDivide, 0},
       {u"MOD", Op::Mod, 0}}},
     4,
     OperatorClass::Multiplicative,
     Rule::Other},
    {{{{u"+", Op::Add, 0}, {u"-", Op::Subtract, 1}}}, 2, OperatorClass::Additive, Rule::Additive},
    {{{{u">=", Op::GreaterEqual, 0}, {u"<=", Op::LessEqual, 0}, {u"<>", Op::NotEqual, 0}}},
     3,
     OperatorClass::Comparison,
     Rule::Other},
    {{{{u">", Op::Greater, 0}, {u"<", Op::Less, 0}, {u"=", Op::Equal, 0}}},
     3,
     OperatorClass::Comparison,
     Rule::Other},
    {{{{u"|", Op::Or, 0}, {u"&", Op::And, 0}}}, 2, OperatorClass::Comparison, Rule::Other},
}};

// The finished-number test: is the text one number whose canonical text is exactly as long as
// the text?
bool Finished(TextView s, double& value);

// What the walk below does with operands. Evaluate's operands are numbers: read from their
// text, computed, written back as the carried text. A symbolic reading's operands are named by
// placeholders (SymbolicOps).
struct NumberOps {
  static constexpr bool kSymbolic = false;
  using Value = double;
  static Value Read(TextView text) { return ReadNumber(text); }
  static Value Apply(Op op, Value larg, Value rarg) { return Compute(op, larg, rarg); }
  // Writes a value that lands between `before` and `after` of the text it is read in.
  static void Write(Text& out, Value value, TextView, TextView) { AppendCarriedNumber(out, value); }
  static bool Done(TextView s, Value& value) { return Finished(s, value); }
};

// A symbolic reading stops here, with its reason.
struct NotFollowed {
  const char* why;
};

// A value below 0 written straight behind a "+" or "-" that stands between two operands is read
// as the operator's sign once the signs fold ("+-" to "-", "--" to "+"), which gives the same
// sum or difference, as long as the value is not bound more tightly than by a product or a
// quotient: "^", "\" and "MOD" after it would take its digits apart from its sign.
bool SignFoldsIntoOperator(TextView before, TextView after) {
  if (before.size() < 2) return false;
  const char16_t sign = before.back(), prior = before[before.size() - 2];
  if (sign != u'+' && sign != u'-') return false;
  if (!IsDigit(prior) && !IsPlaceholder(prior) && prior != u'.') return false;
  if (after.empty()) return true;
  switch (after[0]) {
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'<':
    case u'>':
    case u'=':
    case u'|':
    case u'&': return true;
    default: return false;
  }
}

struct SymbolicOps {
  static constexpr bool kSymbolic = true;
  using Value = std::size_t;
  SymbolicOperands& operands;

  Value Read(TextView text) const {
    if (text.empty()) throw NotFollowed{"an operator without an operand"};
    const std::optional<std::size_t> v = operands.Operand(text);
    if (!v) throw NotFollowed{"a number written against dice or a group"};
    return *v;
  }
  Value Apply(Op op, Value larg, Value rarg) const {
    const std::optional<std::size_t> v = operands.Apply(op, larg, rarg);
    if (!v || *v >= kPlaceholderCount) throw NotFollowed{"an expression too long to follow"};
    return *v;
  }
  // A value written behind other characters is read with them as a roll reads its digits only
  // when it has no sign of its own (2*-1^2 takes the "-" apart from the 1), or when its sign
  // folds into the operator before it.
  void Write(Text& out, Value value, TextView before, TextView after) const {
    if (!before.empty() && operands.MayBeNegative(value) && !SignFoldsIntoOperator(before, after))
      throw NotFollowed{"a value that may be negative inside the text"};
    out.push_back(static_cast<char16_t>(kPlaceholderBase + value));
  }
  // Finished: one placeholder alone (a roll's text of its value is its canonical text).
  static bool Done(TextView s, Value& value) {
    if (s.size() != 1 || !IsPlaceholder(s[0])) return false;
    value = static_cast<Value>(s[0] - kPlaceholderBase);
    return true;
  }
};

// The text of a level loop. Each step rewrites an operator and its operands near the front of
// the text, so the part before the rewrite is moved instead of the long part behind it: the
// text lives at the end of `buffer`, from `start` on.
class WorkText {
 public:
  explicit WorkText(Text text) : buffer_(std::move(text)) {}
  TextView view() const { return TextView(buffer_).substr(start_); }
  std::size_t size() const { return buffer_.size() - start_; }
  Text str() const { return buffer_.substr(start_); }

  // Replaces [a, b) by `written`.
  void Replace(std::size_t a, std::size_t b, TextView written) {
    const std::size_t removed = b - a;
    if (a < size() - b && written.size() <= removed + start_) {
      const std::size_t newStart = start_ + removed - written.size();
      std::char_traits<char16_t>::move(&buffer_[newStart], &buffer_[start_], a);
      std::char_traits<char16_t>::copy(&buffer_[newStart + a], written.data(), written.size());
      start_ = newStart;
    } else {
      buffer_.replace(start_ + a, removed, written);
    }
  }

 private:
  Text buffer_;
  std::size_t start_ = 0;
};

// Runs one operator level over s. Returns true when the whole evaluation has finished with
// `value`. The first positions of the level's operators are kept between steps and moved along
// with each rewrite, so a long chain of one level costs linear searching.
template <class Ops>
bool RunLevel(Ops& ops, const Level& level, WorkText& s, typename Ops::Value& value) {
  constexpr bool kSymbolic = Ops::kSymbolic;
  std::array<std::size_t, 4> first{};
  auto search = [&](std::size_t k, std::size_t from) {
    const Operator& o = level.operators[k];
    first[k] = FindOperator<kSymbolic>(s.view(), o.text, from > o.searchFrom ? from : o.searchFrom);
  };
  for (std::size_t k = 0; k < level.count; ++k) search(k, 0);

  Text written;
  for (;;) {
    std::size_t chosen = 0;
    for (std::size_t k = 1; k < level.count; ++k)
      if (first[k] < first[chosen]) chosen = k;
    const std::size_t p = first[chosen];  // 0-based; kNoPos when all are absent
    const std::size_t length = s.size();
    // The syntax rules speak of 1-based positions: 1 is the first character, length the last.
    const bool absent = p == kNoPos;
    const std::size_t position = absent ? (level.rule == Rule::Power ? 0 : length + 1) : p + 1;
    if ((level.rule != Rule::Additive && position == 1) || position == length) RaiseSyntax();
    if (absent) return false;

    // [a, b) is the operator with its operands.
    const Operator& o = level.operators[chosen];
    const TextView text = s.view();
    const std::size_t a = LeftOperandStart<kSymbolic>(text.substr(0, p));
    const auto larg = ops.Read(text.substr(a, p - a));
    const std::size_t q = p + o.text.size();
    const std::size_t b = q + RightOperandLength<kSymbolic>(level.cls, text.substr(q));
    const auto rarg = ops.Read(text.substr(q, b - q));
    const auto result = ops.Apply(o.op, larg, rarg);

    written.clear();
    ops.Write(written, result, text.substr(0, a), text.substr(b));
    if (text.substr(a, b - a) == written) return false;  // no progress
    s.Replace(a, b, written);
    const std::size_t resume = a + written.size();
    const TextView now = s.view();
    for (std::size_t k = 0; k < level.count; ++k) {
      const Operator& op = level.operators[k];
      const std::size_t from = a > op.searchFrom ? a : op.searchFrom;
      if (first[k] != kNoPos && first[k] < b) {
        search(k, from);  // consumed by this step
        continue;
      }
      if (first[k] != kNoPos) first[k] = first[k] - b + resume;
      // Only the written value (and its edges) can hold a new occurrence: a "-". One
      // character more is looked at, to tell an exponent's sign.
      const std::size_t end = resume + op.text.size() - 1;
      const std::size_t inside = FindOperator<kSymbolic>(
          now.substr(0, end + 1 < now.size() ? end + 1 : now.size()), op.text, from);
      if (inside != kNoPos && inside + op.text.size() <= end && inside < first[k])
        first[k] = inside;
    }
    if (ops.Done(now, value)) return true;
  }
}

// Steps of one evaluation after its groups are gone: fold, the finished test, the six levels.
template <class Ops>
typename Ops::Value EvaluateFlat(Ops& ops, Text& s) {
  FoldSigns(s);
  typename Ops::Value value{};
  if (ops.Done(s, value)) return value;
  for (const Level& level : kLevels) {
    WorkText work(std::move(s));
    if (RunLevel(ops, level, work, value)) return value;
    s = work.str();
    FoldSigns(s);
  }
  FoldSigns(s);
  return ops.Read(s);
}

// The text of one evaluation and of the groups inside it, with what the group scan asks of it
// in constant time: where each "(" closes, and whether a stretch holds a sign pair or a "%".
struct Buffer {
  Text s;
  std::vector<std::size_t> match;       // for a "(": the position of its ")", else kNoPos
  std::vector<std::uint32_t> pairs;     // pairs[i]: sign pairs ending before position i
  std::vector<std::uint32_t> percents;  // percents[i]: "%" before position i

  explicit Buffer(Text text)
      : s(std::move(text)),
        match(s.size(), kNoPos),
        pairs(s.size() + 1, 0),
        percents(s.size() + 1, 0) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == u'(') open.push_back(i);
      if (s[i] == u')' && !open.empty()) {
        match[open.back()] = i;
        open.pop_back();
      }
      pairs[i + 1] = pairs[i] + ((i > 0 && IsSign(s[i - 1]) && IsSign(s[i])) ? 1 : 0);
      percents[i + 1] = percents[i] + (s[i] == u'%' ? 1 : 0);
    }
  }
  bool HasSignPair(std::size_t a, std::size_t b) const {
    return b > a + 1 && pairs[b] != pairs[a + 1];
  }
  bool HasPercent(std::size_t a, std::size_t b) const { return percents[b] != percents[a]; }
};

// One evaluation in progress: nested groups are evaluated on an explicit stack of frames
// instead of by recursion, so nesting as deep as the text allows cannot exhaust the stack. A
// frame reads s[pos, end) of its buffer and keeps what it has finished in `done` (which holds
// no parenthesis); a group whose text folding leaves as it is shares its parent's buffer, so
// deep nesting costs no copies.
struct Frame {
  std::shared_ptr<const Buffer> buffer;
  std::size_t pos, end;
  Text done;
  bool innerHasPercent = false;  // the group handed up holds a "%" of its own
};

// The number must also take the whole text: "1E5+10" has the length of 100000, and is not it.
bool Finished(TextView s, double& value) {
  std::size_t used = 0;
  value = ReadNumberPrefix(s, used);
  return used == s.size() && NumberTextLength(value) == s.size();
}

// The commonest text of all, a whole number that a roll wrote (the total of "3d6"), is finished
// as it stands: up to 15 digits without a leading zero are their own canonical text, and no
// step before the finished-number test changes them.
bool PlainWholeNumber(const Text& text, double& value) {
  const std::size_t n = text.size();
  if (n == 0 || n > 15 || (text[0] == u'0' && n > 1)) return false;
  std::uint64_t whole = 0;
  for (char16_t c : text) {
    if (!IsDigit(c)) return false;
    whole = whole * 10 + static_cast<std::uint64_t>(c - u'0');
  }
  value = static_cast<double>(whole);
  return true;
}

// The commonest text a script line leaves, a sum of whole numbers ("5 + 4", "12-3+6"): numbers
// of up to 15 digits without a leading zero, one "+" or "-" between each two, whitespace
// anywhere (it is removed before anything else). While every partial sum stays below 1E15 the
// additive level writes each step's result as its exact digits and reads it back unchanged, so
// the sum taken left to right in integers is the value it gives.
bool PlainWholeSum(const Text& text, double& value) {
  constexpr std::int64_t kLimit = 1'000'000'000'000'000;  // 1E15
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  const std::size_t n = text.size();
  std::size_t i = 0;
  std::int64_t sum = 0;
  int sign = 1;
  int operators = 0;
  for (;;) {
    std::int64_t number = 0;
    int digits = 0;
    while (i < n && (blank(text[i]) || IsDigit(text[i]))) {
      if (IsDigit(text[i])) {
        if ((digits == 1 && number == 0) || ++digits > 15) return false;
        number = number * 10 + (text[i] - u'0');
      }
      ++i;
    }
    if (digits == 0) return false;
    sum += sign * number;
    if (sum >= kLimit || sum <= -kLimit) return false;
    if (i == n) break;
    if (text[i] != u'+' && text[i] != u'-') return false;
    sign = text[i] == u'+' ? 1 : -1;
    ++operators;
    ++i;
  }
  if (operators == 0) return false;
  value = static_cast<double>(sum);
  return true;
}

template <class Ops>
typename Ops::Value EvaluateText(Ops& ops, const Text& expression) {
  typename Ops::Value value{};
  // The outermost text: whitespace removed, signs folded, a leading "+" dropped, the finished
  // test, and the parenthesis count (a group's text is always balanced).
  Text s =
      expression.find_first_of(u" \t\r\n") == kNoPos ? expression : RemoveWhitespace(expression);
  FoldSigns(s);
  if (!s.empty() && s[0] == u'+') s.erase(0, 1);
  if (ops.Done(s, value)) return value;
  if (CountOccurrences(s, u"(") != CountOccurrences(s, u")")) RaiseSyntax();

  std::vector<Frame> stack;
  auto root = std::make_shared<const Buffer>(std::move(s));
  const std::size_t rootEnd = root->s.size();
  stack.push_back(Frame{std::move(root), 0, rootEnd, Text()});

  for (;;) {
    Frame& top = stack.back();
    const Buffer& buffer = *top.buffer;
    const std::size_t p = TextView(buffer.s).substr(0, top.end).find(u'(', top.pos);
    if (p == kNoPos) {
      Text whole = std::move(top.done);
      whole.append(buffer.s, top.pos, top.end - top.pos);
      const auto result = EvaluateFlat(ops, whole);
      stack.pop_back();
      if (stack.empty()) return result;
      Frame& parent = stack.back();
      if (parent.innerHasPercent) RaiseSyntax();
      ops.Write(parent.done, result, parent.done,
                TextView(parent.buffer->s).substr(parent.pos, parent.end - parent.pos));
      continue;
    }
    top.done.append(buffer.s, top.pos, p - top.pos);
    const std::size_t c = buffer.match[p];
    if (c == kNoPos || c >= top.end) RaiseSyntax();
    top.pos = c + 1;
    top.innerHasPercent = buffer.HasPercent(p + 1, c);

    // The group's own start: fold its signs, drop a leading "+", the finished test.
    Frame child{top.buffer, p + 1, c, Text()};
    if (buffer.HasSignPair(p + 1, c)) {
      Text inner = buffer.s.substr(p + 1, c - p - 1);
      FoldSigns(inner);
      if (!inner.empty() && inner[0] == u'+') inner.erase(0, 1);
      child.end = inner.size();
      child.pos = 0;
      child.buffer = std::make_shared<const Buffer>(std::move(inner));
    } else if (child.pos < child.end && buffer.s[child.pos] == u'+') {
      ++child.pos;
    }
    if (ops.Done(TextView(child.buffer->s).substr(child.pos, child.end - child.pos), value)) {
      if (top.innerHasPercent) RaiseSyntax();
      ops.Write(top.done, value, top.done, TextView(buffer.s).substr(top.pos, top.end - top.pos));
      continue;
    }
    stack.push_back(std::move(child));
  }
}

double EvaluateNumbers(const Text& expression) {
  double value = 0;
  if (PlainWholeNumber(expression, value) || PlainWholeSum(expression, value)) return value;
  NumberOps ops;
  return EvaluateText(ops, expression);
}

}  // namespace

double Evaluate(Text& expression) {
  try {
    if (expression.size() > kMaxTextLength) RaiseOverflow();
    return EvaluateNumbers(expression);
  } catch (const RunTimeError& failure) {
    // A syntax failure is silent: the text is marked and nothing is shown.
    if (failure.kind == RunTimeError::Kind::Overflow) {
      ShowMessage(kTooBigMessage);
    } else if (failure.kind != RunTimeError::Kind::Syntax) {
      ShowMessage(kErrorOccurredPrefix + failure.description + kSimplifyCalculationHint);
    }
  } catch (const std::bad_alloc&) {
    ShowMessage(kErrorOccurredPrefix + kOutOfMemoryDescription + kSimplifyCalculationHint);
  }
  expression.insert(0, 1, u'%');
  return 0;
}

std::optional<std::size_t> ReadSymbolically(const Text& expression, SymbolicOperands& operands,
                                            Text& why) {
  try {
    // A value written in the expression from the start, as a roll writes a dice total, has
    // nothing in front of it only at the start of the text or of a group.
    const Text s = RemoveWhitespace(expression);
    for (std::size_t i = 0; i < s.size(); ++i)
      if (IsPlaceholder(s[i]) && i > 0 && s[i - 1] != u'(' &&
          operands.MayBeNegative(s[i] - kPlaceholderBase) &&
          !SignFoldsIntoOperator(TextView(s).substr(0, i), TextView(s).substr(i + 1)))
        throw NotFollowed{"a value that may be negative inside the text"};
    SymbolicOps ops{operands};
    return EvaluateText(ops, expression);
  } catch (const NotFollowed& stop) {
    why = FromAscii(stop.why);
  } catch (const RunTimeError&) {
    why = u"an expression that every roll fails to read";
  }
  return std::nullopt;
}

}  // namespace zorvane
