// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The evaluator against a plain transcription of its rules: recursion for groups, every search
// from the start, every rewrite a new text. The evaluator itself works iteratively and keeps
// operator positions between steps; on random expressions both must agree exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "evaluate/evaluate.h"
#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/number.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

struct Syntax {};

void NaiveFold(Text& s) {
  const std::pair<const char16_t*, char16_t> passes[] = {
      {u"++", u'+'}, {u"--", u'+'}, {u"-+", u'-'}, {u"+-", u'-'}};
  for (auto [pair, by] : passes)
    for (std::size_t p = s.find(pair); p != kNoPos; p = s.find(pair)) s.replace(p, 2, 1, by);
}

bool NaiveFinished(const Text& s, double& v) {
  std::size_t used = 0;
  v = ReadNumberPrefix(s, used);
  return used == s.size() && NumberText(v).size() == s.size();
}

// The sign of an exponent: behind "E", "D" or "e" that stands behind a mantissa's digit (or
// its point behind a digit), and before a digit. It is no operator.
bool NaiveExponentSign(const Text& s, std::size_t i) {
  auto digit = [&](std::size_t k) { return k < s.size() && s[k] >= u'0' && s[k] <= u'9'; };
  if (i < 2 || (s[i] != u'+' && s[i] != u'-') || !digit(i + 1)) return false;
  if (s[i - 1] != u'E' && s[i - 1] != u'D' && s[i - 1] != u'e') return false;
  return digit(i - 2) || (s[i - 2] == u'.' && i >= 3 && digit(i - 3));
}

std::size_t NaiveFind(const Text& s, const Text& op, std::size_t from) {
  std::size_t q = s.find(op, from);
  while (q != kNoPos && op.size() == 1 && NaiveExponentSign(s, q)) q = s.find(op, q + 1);
  return q;
}

// A value carried to the next operator: its canonical text, or for a whole number of 1E15
// and above the fewest mantissa digits (15 to 17) that read back as exactly that number.
Text NaiveCarried(double v) {
  if (!(std::fabs(v) >= 1e15) || !std::isfinite(v) || v != std::trunc(v)) return NumberText(v);
  for (int precision = 15;; ++precision) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*E", precision - 1, v);
    if (std::strtod(buf, nullptr) != v && precision < 17) continue;
    std::string t = buf;
    const std::size_t e = t.find('E');
    std::string mantissa = t.substr(0, e);
    if (mantissa.find('.') != std::string::npos) {
      while (mantissa.back() == '0') mantissa.pop_back();
      if (mantissa.back() == '.') mantissa.pop_back();
    }
    return FromAscii(mantissa + t.substr(e));
  }
}

double NaiveCompute(const Text& op, double l, double r) {
  auto range = [](double x) {
    if (!std::isfinite(x)) RaiseOverflow();
    return x;
  };
  auto divisor = [](double x) -> std::int64_t {
    if (x == 0) throw Syntax{};
    const int d = ToInt32(x);
    if (d == 0) RaiseDivisionByZero();
    return d;
  };
  auto fit = [](std::int64_t x) {
    if (x < INT32_MIN || x > INT32_MAX) RaiseOverflow();
    return static_cast<double>(x);
  };
  if (op == u"^") {
    if (l < 0 && r != std::trunc(r)) RaiseInvalidCall();
    if (l == 0 && r < 0) RaiseDivisionByZero();
    return range(std::pow(l, r));
  }
  if (op == u"*") return range(l * r);
  if (op == u"/") {
    if (r == 0) throw Syntax{};
    return range(l / r);
  }
  if (op == u"\\") {
    const auto d = divisor(r);
    return fit(ToInt32(l) / d);
  }
  if (op == u"MOD") {
    const auto d = divisor(r);
    return fit(ToInt32(l) % d);
  }
  if (op == u"+") return range(l + r);
  if (op == u"-") return range(l - r);
  if (op == u">=") return l >= r ? -1 : 0;
  if (op == u"<=") return l <= r ? -1 : 0;
  if (op == u"<>") return l != r ? -1 : 0;
  if (op == u">") return l > r ? -1 : 0;
  if (op == u"<") return l < r ? -1 : 0;
  if (op == u"=") return l == r ? -1 : 0;
  if (op == u"|") return ToInt32(l) | ToInt32(r);
  return ToInt32(l) & ToInt32(r);
}

double NaiveEvaluate(Text& text);

double NaiveInner(const Text& text) {
  Text s = RemoveWhitespace(text);
  NaiveFold(s);
  if (!s.empty() && s[0] == u'+') s.erase(0, 1);
  double v = 0;
  if (NaiveFinished(s, v)) return v;
  if (CountOccurrences(s, u"(") != CountOccurrences(s, u")")) throw Syntax{};
  while (s.find(u'(') != kNoPos) {
    const std::size_t p = s.find(u'(');
    const Text left = s.substr(0, p);
    const Text g = s.substr(p);
    const std::size_t c = FindClosingParen(g);
    if (c == kNoPos) throw Syntax{};
    const Text right = g.substr(c + 1);
    Text inner = g.substr(1, c - 1);
    const double iv = NaiveEvaluate(inner);
    if (inner.find(u'%') != kNoPos) throw Syntax{};
    s = left + NaiveCarried(iv) + right;
  }
  NaiveFold(s);
  if (NaiveFinished(s, v)) return v;
  const std::vector<std::vector<std::pair<Text, std::size_t>>> levels = {
      {{u"^", 0}},
      {{u"*", 0}, {u"/", 0}, {u"\\", 0}, {u"MOD", 0}},
      {{u"+", 0}, {u"-", 1}},
      {{u">=", 0}, {u"<=", 0}, {u"<>", 0}},
      {{u">", 0}, {u"<", 0}, {u"=", 0}},
      {{u"|", 0}, {u"&", 0}}};
  for (std::size_t level = 0; level < levels.size(); ++level) {
    const OperatorClass cls = level == 2  ? OperatorClass::Additive
                              : level < 2 ? OperatorClass::Multiplicative
                                          : OperatorClass::Comparison;
    for (;;) {
      std::size_t best = kNoPos;
      Text op;
      for (const auto& [o, from] : levels[level]) {
        const std::size_t q = NaiveFind(s, o, from);
        if (q != kNoPos && (best == kNoPos || q < best)) {
          best = q;
          op = o;
        }
      }
      const std::size_t position = best == kNoPos ? (level == 0 ? 0 : s.size() + 1) : best + 1;
      if ((level != 2 && position == 1) || position == s.size()) throw Syntax{};
      if (best == kNoPos) break;
      Text l = s.substr(0, best), r = s.substr(best + op.size());
      double larg = 0, rarg = 0;
      Splits(cls, l, r, larg, rarg);
      const Text next = l + NaiveCarried(NaiveCompute(op, larg, rarg)) + r;
      if (next == s) break;
      s = next;
      if (NaiveFinished(s, v)) return v;
    }
    NaiveFold(s);
  }
  NaiveFold(s);
  return ReadNumber(s);
}

double NaiveEvaluate(Text& text) {
  try {
    if (text.size() > kMaxTextLength) RaiseOverflow();
    return NaiveInner(text);
  } catch (const Syntax&) {
  } catch (const RunTimeError& e) {
    ShowMessage(e.kind == RunTimeError::Kind::Overflow ? u"too big" : e.description);
  }
  text.insert(0, 1, u'%');
  return 0;
}

TEST(EvaluateReference, AgreesOnRandomExpressions) {
  const char* tokens[] = {
      "0",     "1", "2",  "3",      "7",   "9",     "12",    ".5", "E", "D",  "E+", "+",
      "-",     "*", "/",  "\\",     "^",   "MOD",   "mod",   "(",  ")", "(",  ")",  "<",
      ">",     "=", ">=", "<>",     "&",   "|",     " ",     "%",  "a", "--", "+-", "2147483648",
      "1E300", "e", "E-", "2.5E-3", "1e3", "1E+20", "9E+15", "*-", "*+"};
  std::mt19937 random(20261218);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(tokens) - 1);
  std::uniform_int_distribution<int> length(1, 24);
  testing::TestHost host;
  for (int round = 0; round < 60000; ++round) {
    Text text;
    for (int n = length(random); n > 0; --n) text += FromAscii(tokens[pick(random)]);
    Text a = text, b = text;
    host.messages.clear();
    const double expected = NaiveEvaluate(a);
    const std::size_t expectedMessages = host.messages.size();
    host.messages.clear();
    const double actual = Evaluate(b);
    ASSERT_EQ(b, a) << ToUtf8(text);
    ASSERT_TRUE(actual == expected || (std::isnan(actual) && std::isnan(expected)))
        << ToUtf8(text) << " gives " << actual << ", expected " << expected;
    ASSERT_EQ(host.messages.size(), expectedMessages) << ToUtf8(text);
  }
}

// ---- The symbolic reading against evaluating every value written in ----

// A tree made by the symbolic reading, evaluated as the roll computes: each result carried as
// its text and read back.
struct SymbolicNode {
  enum class Kind { Number, Leaf, Negate, Binary } kind;
  double number = 0;
  std::size_t leaf = 0;
  Op op = Op::Add;
  std::size_t left = 0, right = 0;
};

class SymbolicTree final : public SymbolicOperands {
 public:
  SymbolicTree(std::size_t leaves, std::vector<std::vector<double>> domains)
      : domains_(std::move(domains)) {
    for (std::size_t i = 0; i < leaves; ++i) nodes_.push_back({SymbolicNode::Kind::Leaf, 0, i});
  }
  std::optional<std::size_t> Operand(TextView text) override {
    const std::size_t sign = text[0] == u'-' || text[0] == u'+' ? 1 : 0;
    std::size_t placeholders = 0;
    for (char16_t c : text)
      if (IsPlaceholder(c)) ++placeholders;
    if (placeholders == 0) {
      nodes_.push_back({SymbolicNode::Kind::Number, ReadNumber(text)});
      return nodes_.size() - 1;
    }
    if (text.size() != sign + 1 || !IsPlaceholder(text[sign])) return std::nullopt;
    const std::size_t leaf = text[sign] - kPlaceholderBase;
    if (text[0] != u'-') return leaf;
    nodes_.push_back({SymbolicNode::Kind::Negate, 0, 0, Op::Add, leaf});
    return nodes_.size() - 1;
  }
  std::optional<std::size_t> Apply(Op op, std::size_t l, std::size_t r) override {
    nodes_.push_back({SymbolicNode::Kind::Binary, 0, 0, op, l, r});
    return nodes_.size() - 1;
  }
  // Exactly: over every value of the leaves, is one below 0?
  bool MayBeNegative(std::size_t operand) override {
    bool negative = false;
    ForEachValue([&](const std::vector<double>& values) {
      const std::optional<double> v = Value(operand, values);
      negative = negative || (v && *v < 0);
    });
    return negative;
  }
  template <class F>
  void ForEachValue(F f) const {
    std::vector<std::size_t> at(domains_.size(), 0);
    std::vector<double> values(domains_.size());
    for (;;) {
      for (std::size_t i = 0; i < at.size(); ++i) values[i] = domains_[i][at[i]];
      f(values);
      std::size_t i = 0;
      while (i < at.size() && ++at[i] == domains_[i].size()) at[i++] = 0;
      if (i == at.size()) return;
    }
  }
  // nullopt where the roll fails.
  std::optional<double> Value(std::size_t operand, const std::vector<double>& values) const {
    const SymbolicNode& n = nodes_[operand];
    switch (n.kind) {
      case SymbolicNode::Kind::Number: return n.number;
      case SymbolicNode::Kind::Leaf: return values[n.leaf];
      case SymbolicNode::Kind::Negate: {
        const std::optional<double> v = Value(n.left, values);
        return v ? std::optional<double>(*v == 0 ? 0.0 : -*v) : v;
      }
      case SymbolicNode::Kind::Binary: {
        const std::optional<double> l = Value(n.left, values), r = Value(n.right, values);
        if (!l || !r) return std::nullopt;
        try {
          Text carried;
          AppendCarriedNumber(carried, Compute(n.op, *l, *r));
          return ReadNumber(carried);
        } catch (const RunTimeError&) {
          return std::nullopt;
        }
      }
    }
    return std::nullopt;
  }

 private:
  std::vector<std::vector<double>> domains_;
  std::vector<SymbolicNode> nodes_;
};

// Wherever the symbolic reading takes an expression, its tree gives what Evaluate gives on the
// text with each placeholder's value written in as a roll writes a total, for every value; on
// texts that group differently under a wrong reading (a sign before a written value, a
// comparison inside a product, exponents, groups) as on random ones.
TEST(SymbolicReading, FollowsEvaluateForEveryValue) {
  const char* tokens[] = {"0",  "1",  "2", "3",   "12", ".5", "E",     "D", "e", "+", "-", "*",
                          "/",  "\\", "^", "MOD", "(",  ")",  "(",     ")", "<", ">", "=", ">=",
                          "<>", "&",  "|", " ",   "--", "*-", "1E+20", "P", "P", "P", "P", "P"};
  const std::vector<double> plain = {0, 1, 2, 3, 12, 2.5}, signed_ = {-3, -1, 0, 2};
  struct Fixed {
    const char16_t* text;
    bool readable;  // the reading follows it
  };
  // \uE000 is leaf 0, \uE001 leaf 1; `readable` with leaves that are never negative.
  const Fixed fixed[] = {
      {u"-\uE000^2", true},
      {u"2*(\uE000=2)^2", false},
      {u"-2^\uE000", true},
      {u"\uE000-\uE001*2", true},
      {u"1E\uE000", false},
      {u"\uE000 MOD 4", true},
      {u"(\uE000>3)|(\uE001<2)", false},
      {u"((\uE000-2)*(\uE001))^2", true},
      {u"2^-\uE000", true},
      {u"1>\uE000-5+4", false},
      {u"\uE000E1", false},
      // Exponents against values: read by the evaluator on every outcome, never by a tree that
      // takes the letter for an operator or the value for a whole operand.
      {u"1E-\uE000", false},
      {u"\uE000E\uE001", false},
      {u"\uE000.5E1", false},
      {u"2*\uE000e1+1", false},
      {u"1.5E\uE000-\uE001", false},
      // A comparison's -1 behind "+" or "-" folds into the operator, unless "^", "\\" or MOD
      // binds it.
      {u"(\uE000>3)+(\uE001>1)", true},
      {u"2-(\uE000>3)*3", true},
      {u"1-(\uE000>3)^2", false},
      {u"1+(\uE000>3) MOD 2", false},
  };
  testing::TestHost host;
  // Whether the reading took the text.
  auto check = [&](const Text& text, std::size_t leaves, const std::vector<double>& domain,
                   const bool* readable) {
    SymbolicTree tree(leaves, std::vector<std::vector<double>>(leaves, domain));
    Text why;
    const std::optional<std::size_t> whole = ReadSymbolically(text, tree, why);
    if (readable) {
      EXPECT_EQ(whole.has_value(), *readable) << ToUtf8(text) << ": " << ToUtf8(why);
    }
    if (!whole) return false;
    tree.ForEachValue([&](const std::vector<double>& values) {
      Text written;
      for (char16_t c : text) {
        if (IsPlaceholder(c)) {
          written += NumberText(values[c - kPlaceholderBase]);
        } else {
          written.push_back(c);
        }
      }
      const double rolled = Evaluate(written);
      const std::optional<double> read = tree.Value(*whole, values);
      ASSERT_EQ(read.has_value(), written[0] != u'%') << ToUtf8(text) << " as " << ToUtf8(written);
      if (read) {
        ASSERT_EQ(*read, rolled) << ToUtf8(text) << " as " << ToUtf8(written);
      }
    });
    return true;
  };
  for (const Fixed& row : fixed) {
    check(Text(row.text), 2, plain, &row.readable);
    check(Text(row.text), 2, signed_, nullptr);
  }
  std::mt19937 random(20261219);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(tokens) - 1);
  std::uniform_int_distribution<int> length(1, 12);
  int taken = 0;
  for (int round = 0; round < 150000; ++round) {
    Text text;
    std::size_t leaves = 0;
    for (int n = length(random); n > 0; --n) {
      const std::string token = tokens[pick(random)];
      if (token != "P") {
        text += FromAscii(token);
      } else if (leaves < 3) {
        text.push_back(static_cast<char16_t>(kPlaceholderBase + leaves++));
      }
    }
    if (leaves > 0 && check(text, leaves, round % 2 ? plain : signed_, nullptr)) ++taken;
  }
  EXPECT_GT(taken, 1000);  // the random texts did reach the trees
}

}  // namespace
}  // namespace zorvane
