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
#include <random>
#include <string>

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

}  // namespace
}  // namespace zorvane
