// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Numbers a player can trust: numbers read whole with their exponents, values carried between
// operators as numbers, failures kept as failures, and the dice notation of other rollers,
// each through the real roll request with chosen dice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/failure.h"
#include "evaluate/number.h"
#include "script/roll_request.h"
#include "script/script.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

class Window final : public RollWindow {
 public:
  const Text& DieValueText() override { return dieValue; }
  void SetDieValueText(const Text& text) override { dieValue = text; }
  void AddDieValue(const Text&) override {}
  Text ScriptEditorText() override { return editor; }
  void ShowOutcome(const RollOutcome& outcome) override {
    result = outcome.caption;
    results = outcome.results;
    clipboard = outcome.sentence;
  }

  Text dieValue, result, results, clipboard, editor;
};

class Numbers : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentDieTables() = {};
    CurrentSettings().LongResults = 0;
    CurrentSettings().AddDice = 0;
  }
  Text Roll(const Text& typed) {
    window.dieValue = typed;
    RollDieValue(window);
    return window.result;
  }
  testing::TestHost host;
  Window window;
};

// The uniform value that shows `face` on a die with `sides` faces; for Fudge dice (-1 to 1) the
// face plus 2 of 3.
float Uniform(double face, double sides) { return static_cast<float>((face - 0.5) / sides); }
float FudgeUniform(double face) { return static_cast<float>((face + 1.5) / 3); }

struct Row {
  const char* typed;
  std::vector<float> uniforms;  // the dice, in rolling order
  const char* shown;            // the result label
};

std::vector<float> Faces(double sides, std::initializer_list<double> faces) {
  std::vector<float> u;
  for (double f : faces) u.push_back(Uniform(f, sides));
  return u;
}

// The rows of what a new player meets: each gave a plausible wrong number with no message.
TEST_F(Numbers, EveryRowGivesTheRightResult) {
  const Row rows[] = {
      {"2d20kh1", Faces(20, {5, 17}), "17"},
      {"2d20kl1", Faces(20, {5, 17}), "5"},
      {"4d6kh3", Faces(6, {3, 1, 5, 6}), "14"},
      {"4d6k3", Faces(6, {3, 1, 5, 6}), "14"},
      {"4d6dl1", Faces(6, {3, 1, 5, 6}), "14"},
      {"2d6!", Faces(6, {6, 2, 4}), "12"},
      {"3d6r1", Faces(6, {1, 4, 2, 5}), "11"},
      {"d%", Faces(100, {42}), "42"},
      {"4dF", {FudgeUniform(-1), FudgeUniform(0), FudgeUniform(1), FudgeUniform(1)}, "1"},
      {"2*+3", {}, "6"},
      {"=2*@best(1,2d20)", Faces(20, {7, 15}), "30"},
      {"2*@best(1,2d20)", Faces(20, {7, 15}), "30"},
      {"2.5E-3*2", {}, ".005"},
      {"1e-3*2", {}, ".002"},
      {"1E+2", {}, "100"},
      {"1e3+1", {}, "1001"},
      {"1E+20+1", {}, "1E+20"},
      {"2^50*3", {}, "3.37769972052787E+15"},
      {"2^50*3+1", {}, "3.37769972052787E+15"},
      {"10^15+1", {}, "1E+15"},
      {"=5/0", {}, "<calc error>"},
      {"=2+", {}, "<calc error>"},
      {"=1d6+", Faces(6, {3}), "<calc error>"},
      {"-7/3", {}, "-2.33333333333333"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    host.uniforms.assign(row.uniforms.begin(), row.uniforms.end());
    EXPECT_EQ(Roll(FromAscii(row.typed)), FromAscii(row.shown));
    EXPECT_TRUE(host.uniforms.empty());
    EXPECT_TRUE(host.messages.empty());
  }
}

// What the rules already said stays: signs after operators, rounding to 15 digits, the
// too-big failure for a number no double holds.
TEST_F(Numbers, SignsRoundingAndTooBig) {
  const Row rows[] = {
      {"2*-3", {}, "-6"},
      {"2^-1", {}, ".5"},
      {"0.1+0.2=0.3", {}, "-1"},
      {"1/3*3", {}, ".999999999999999"},
      {"5-2*-3", {}, "11"},
      {"2*+(1-5)", {}, "-8"},
      {"1E+20-1E+20", {}, "0"},
      {"9007199254740993*1", {}, "9.00719925474099E+15"},
      {"1E5+10", {}, "100010"},
      {"1e5+10", {}, "100010"},
      {"1/30000*3", {}, "9.99999999999999E-05"},
      {"2*+", {}, "<calc error>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    EXPECT_EQ(Roll(FromAscii(row.typed)), FromAscii(row.shown));
  }
  for (const char* huge : {"1E400", "1E+400+1", "2*1E+308*10", "10^400"}) {
    SCOPED_TRACE(huge);
    host.messages.clear();
    EXPECT_EQ(Roll(FromAscii(huge)), kCalcErrorMarker);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, kTooBigMessage);
  }
}

// A failed calculation is the script's result, whether it is a one-line script or a result
// line among others; a variable assignment keeps its value as before.
TEST_F(Numbers, FailuresStayFailuresInScripts) {
  window.editor = u"var x\r\nx = 4\r\nresult = x/0";
  EXPECT_EQ(Roll(u"<current script>"), kCalcErrorMarker);
  window.editor = u"result = 2+\r\nresult = 3";
  EXPECT_EQ(Roll(u"<current script>"), u"3");  // a later line sets it again
  window.editor = u"winresult = 1d6+";
  EXPECT_EQ(Roll(u"<current script>"), kCalcErrorMarker);
  EXPECT_TRUE(host.messages.empty());
}

struct TraceRow {
  const char* typed;
  std::vector<float> uniforms;
  const char* trace;  // the term's line of the results box
};

TEST_F(Numbers, TraceMarksKeptDroppedRerolledAndExplodedDice) {
  CurrentSettings().LongResults = -1;
  const TraceRow rows[] = {
      {"2d20kh1", Faces(20, {5, 17}), "2d20kh1= +(5)+17= 17"},
      {"4d6dl1", Faces(6, {3, 1, 5, 6}), "4d6dl1= +3+(1)+5+6= 14"},
      {"4d6dh2", Faces(6, {3, 1, 5, 6}), "4d6dh2= +3+1+(5)+(6)= 4"},
      {"3d6kh5", Faces(6, {3, 1, 5}), "3d6kh5= +3+1+5= 9"},
      {"3d6k0", Faces(6, {3, 1, 5}), "3d6k0= +(3)+(1)+(5)= 0"},
      {"2d6!", Faces(6, {6, 6, 2, 4}), "2d6!= +6!+6!+2+4= 18"},
      {"2d6!!", Faces(6, {6, 6, 2, 4}), "2d6!!= +6!6!2+4= 18"},
      {"2d6!!kl1", Faces(6, {6, 2, 4}), "2d6!!kl1= +(6!2)+4= 4"},
      {"3d6!kh2", Faces(6, {6, 2, 4, 1}), "3d6!kh2= +6!+(2)+4+(1)= 10"},
      {"3d6r1", Faces(6, {1, 1, 4, 2, 5}), "3d6r1= +[1][1]4+2+5= 11"},
      {"3d6ro1", Faces(6, {1, 1, 4, 5}), "3d6ro1= +[1]1+4+5= 10"},
      {"2d6r<3", Faces(6, {2, 1, 6, 3}), "2d6r<3= +[2][1]6+3= 9"},
      {"2d6R>4", Faces(6, {6, 4, 5, 2}), "2d6R>4= +[6]4+[5]2= 6"},
      {"1d6r6!", Faces(6, {6, 5}), "1d6r6!= +[6]5= 5"},
      {"2D20KH1", Faces(20, {9, 3}), "2D20KH1= +9+(3)= 9"},
      {"d%", Faces(100, {100}), "d%= +100= 100"},
      {"2dF", {FudgeUniform(-1), FudgeUniform(1)}, "2dF= +-1+1= 0"},
      {"3dFkl1", {FudgeUniform(0), FudgeUniform(-1), FudgeUniform(1)}, "3dFkl1= +(0)+-1+(1)= -1"},
      {"d66", Faces(66, {53}), "d66= +53= 53"},
      {"5d10>7", Faces(10, {8, 4, 4, 3, 4}), "5d10= +8+4+4+3+4= 23"},
  };
  for (const TraceRow& row : rows) {
    SCOPED_TRACE(row.typed);
    host.uniforms.assign(row.uniforms.begin(), row.uniforms.end());
    Roll(FromAscii(row.typed));
    EXPECT_TRUE(StartsWith(window.results, FromAscii(row.trace) + u"\r\n"))
        << ToUtf8(window.results);
    EXPECT_TRUE(host.uniforms.empty());
    // The sentence shows the box and the result as ever.
    EXPECT_EQ(window.clipboard, u" rolls " + window.result + u" on " + FromAscii(row.typed));
  }
}

// The same notation in script lines and dice functions: a dice function sees the kept dice.
TEST_F(Numbers, NotationInScriptLinesAndFunctions) {
  window.editor = u"var x\r\nx = 4d6kh3\r\nresult = x + 2d20kl1";
  host.uniforms = {Uniform(3, 6), Uniform(1, 6),  Uniform(5, 6),
                   Uniform(6, 6), Uniform(5, 20), Uniform(17, 20)};
  EXPECT_EQ(Roll(u"<current script>"), u"19");
  EXPECT_TRUE(host.uniforms.empty());
  // @best(1, ...) of the kept dice 5 and 6 of 4d6kh2: the best is 6.
  host.uniforms = {Uniform(3, 6), Uniform(1, 6), Uniform(5, 6), Uniform(6, 6)};
  EXPECT_EQ(Roll(u"@best(1,4d6kh2)"), u"6");
}

// A die type the user defined always wins: its letters read as the table says.
TEST_F(Numbers, UserDieTypesWinOverTheNotation) {
  testing::Define("define dF = 5 to 5");
  EXPECT_EQ(Roll(u"2dF"), u"10");
  testing::Define("define d% = 10, 20, 30");
  host.uniforms = {0.5f, 0.9f};
  EXPECT_EQ(Roll(u"2d%"), u"50");
  // A die type "dl" makes "4d6dl1" the rolls of today: 4d6, then the total's dice of dl.
  testing::Define("define dl = 1 to 1");
  host.uniforms = {Uniform(1, 6), Uniform(1, 6), Uniform(1, 6), Uniform(1, 6)};
  EXPECT_EQ(Roll(u"4d6dl1"), u"41");
}

// A term that would never end fails visibly; so does one whose chosen dice go on past the
// bound.
TEST_F(Numbers, NeverEndingDiceFailWithTooBig) {
  std::vector<float> sixes(101, Uniform(6, 6));
  const std::pair<const char*, std::vector<float>> rows[] = {
      {"1d1!", {}}, {"2d6r<7", {}}, {"dFr<2", {}}, {"1d6!", sixes}, {"1d6r6", sixes},
  };
  for (const auto& [typed, uniforms] : rows) {
    SCOPED_TRACE(typed);
    host.uniforms.assign(uniforms.begin(), uniforms.end());
    host.messages.clear();
    EXPECT_EQ(Roll(FromAscii(typed)), kCalcErrorMarker);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, kTooBigDieMessage);
  }
}

// ---- The differential test ----
//
// Random expressions (numbers with exponents, signs after operators, values past 1E15, dice
// terms with the notation) are built together with their value, computed here the plain way:
// each operation on doubles, a result that is not whole rounded to 15 significant digits, a
// whole one kept as it is; dice rolled from chosen faces with keep, drop, explode and re-roll
// applied as their rules say. The real roll request gets the same faces as uniform values.

struct Value {
  double v = 0;
  bool failed = false;
};

double Round15(double x) {
  if (x == std::trunc(x)) return x;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", x);
  return std::strtod(buf, nullptr);
}

class Builder {
 public:
  explicit Builder(std::uint32_t seed) : random_(seed) {}

  struct Node {
    std::string text;
    Value value;
    int level;  // 1 additive, 2 multiplicative, 3 power, 4 atom
  };

  Node Expression(int depth) {
    if (depth == 0 || Chance(0.3)) return Atom(depth);
    const int kind = Pick(0, 9);
    if (kind == 0) return Power();
    const bool additive = kind <= 4;
    const char op = additive ? (Chance(0.5) ? '+' : '-') : (Chance(0.6) ? '*' : '/');
    const int level = additive ? 1 : 2;
    Node left = Expression(depth - 1);
    if (left.level < level) left = Group(std::move(left));
    Node right = Expression(depth - 1);
    if (right.level <= level) right = Group(std::move(right));
    // A sign directly after a multiplicative operator belongs to its operand.
    if (!additive && Chance(0.3)) {
      const bool minus = Chance(0.5);
      right.text.insert(0, 1, minus ? '-' : '+');
      if (minus) right.value.v = -right.value.v;
    }
    Node n{left.text + op + right.text, {}, level};
    n.value = Compute(op, left.value, right.value);
    return n;
  }

  std::vector<float> uniforms;

 private:
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

  static Value Compute(char op, Value a, Value b) {
    Value r;
    r.failed = a.failed || b.failed;
    if (r.failed) return r;
    double x = 0;
    switch (op) {
      case '+': x = a.v + b.v; break;
      case '-': x = a.v - b.v; break;
      case '*': x = a.v * b.v; break;
      case '/':
        if (b.v == 0) {
          r.failed = true;
          return r;
        }
        x = a.v / b.v;
        break;
      default: x = std::pow(a.v, b.v); break;
    }
    if (!std::isfinite(x)) r.failed = true;
    r.v = Round15(x);
    return r;
  }

  Node Group(Node inner) { return {"(" + inner.text + ")", inner.value, 4}; }

  // A base written as a plain number, an exponent as a small whole number with its sign.
  Node Power() {
    const char* bases[] = {"2", "3", "10", "1.5", ".5", "7"};
    const int exponents[] = {-3, -2, -1, 0, 1, 2, 3, 15, 20, 50, 60};
    const std::string base = bases[Pick(0, 5)];
    const int e = exponents[Pick(0, 10)];
    std::string text = base + "^";
    if (e < 0 || Chance(0.2)) text += e < 0 ? "-" : "+";
    text += std::to_string(std::abs(e));
    Value b{std::strtod(base.c_str(), nullptr), false};
    return {text, Compute('^', b, Value{static_cast<double>(e), false}), 3};
  }

  Node Atom(int depth) {
    const int kind = Pick(0, 9);
    if (kind <= 3) return Number();
    if (kind <= 6) return Dice();
    if (depth > 0) return Group(Expression(depth - 1));
    return Number();
  }

  Node Number() {
    static const char* fixed[] = {"0",
                                  "1",
                                  "7",
                                  "12",
                                  "250",
                                  ".25",
                                  "12.5",
                                  "2.5E-3",
                                  "1e3",
                                  "1E+20",
                                  "7E+15",
                                  "3.2e+16",
                                  "1e-3",
                                  "9E-5",
                                  "4E2",
                                  "1125899906842624",
                                  "999999999999999",
                                  "1E+300",
                                  "1E+400"};
    std::string text;
    if (Chance(0.5)) {
      text = fixed[Pick(0, static_cast<int>(std::size(fixed)) - 1)];
    } else {
      text = std::to_string(Pick(0, 999));
      if (Chance(0.3)) text += "." + std::to_string(Pick(1, 99));
      if (Chance(0.4)) {
        text += Chance(0.5) ? "E" : "e";
        const int e = Pick(-6, 22);
        if (e < 0) text += "-";
        else if (Chance(0.5)) text += "+";
        text += std::to_string(std::abs(e));
      }
    }
    const double v = std::strtod(text.c_str(), nullptr);
    return {text, {v, !std::isfinite(v)}, 4};
  }

  // One roll of a die, queued for the roller: a face of 1 to `sides`, or of -1 to 1 for Fudge.
  double Draw(int sides) {
    if (sides == 0) {
      const int face = Pick(-1, 1);
      uniforms.push_back(FudgeUniform(face));
      return face;
    }
    const int face = Pick(1, sides);
    uniforms.push_back(Uniform(face, sides));
    return face;
  }

  Node Dice() {
    const int count = Pick(0, 4);
    const int sidesKind = Pick(0, 4);
    const int sides = sidesKind <= 1 ? 6 : sidesKind == 2 ? 20 : sidesKind == 3 ? 100 : 0;
    std::string text = (count == 1 && Chance(0.5) ? "" : std::to_string(count)) + "d";
    text += sides == 100 ? (Chance(0.5) ? "%" : "100") : sides == 0 ? "F" : std::to_string(sides);
    const double lowest = sides == 0 ? -1 : 1, highest = sides == 0 ? 1 : sides;
    // Re-roll, explode, keep: each maybe, written in a random order.
    std::vector<std::string> parts;
    char compare = 0;
    bool once = false;
    double rerollValue = 0;
    if (Chance(0.3)) {
      once = Chance(0.4);
      const int c = Pick(0, 2);
      compare = c == 0 ? '=' : c == 1 ? '<' : '>';
      rerollValue = compare == '<' ? Pick(static_cast<int>(lowest), static_cast<int>(lowest) + 2)
                    : compare == '>'
                        ? Pick(static_cast<int>(highest) - 2, static_cast<int>(highest))
                        : Pick(static_cast<int>(lowest), static_cast<int>(highest));
      if (sides == 0 && compare != '=' && rerollValue < -1) rerollValue = -1;
      std::string r = once ? "ro" : "r";
      if (compare != '=') r += compare;
      if (rerollValue < 0) return Number();  // "r-1" is no notation
      parts.push_back(r + std::to_string(static_cast<int>(rerollValue)));
    }
    int explode = 0;  // 1: "!", 2: "!!"
    if (Chance(0.3)) {
      explode = Chance(0.5) ? 1 : 2;
      parts.push_back(explode == 1 ? "!" : "!!");
    }
    int keep = 0;  // 1 kh, 2 kl, 3 dh, 4 dl
    int keepCount = 1;
    if (Chance(0.4)) {
      keep = Pick(1, 4);
      const char* names[] = {"", "kh", "kl", "dh", "dl"};
      std::string k = names[keep];
      if (keep == 1 && Chance(0.3)) k = "k";
      keepCount = Pick(0, count + 1);
      if (Chance(0.2)) keepCount = 1;
      else k += std::to_string(keepCount);
      parts.push_back(k);
    }
    std::shuffle(parts.begin(), parts.end(), random_);
    for (const std::string& p : parts) text += p;
    auto rerolls = [&](double f) {
      if (!compare) return false;
      return compare == '<' ? f < rerollValue : compare == '>' ? f > rerollValue : f == rerollValue;
    };
    Node n{text, {}, 4};
    // Every roll rerolled, or every roll exploding: the term never ends.
    bool never = explode != 0 && lowest == highest;
    if (compare && !once) {
      never = true;
      for (double f = lowest; f <= highest; ++f) never = never && rerolls(f);
    }
    if (never) {
      n.value.failed = true;
      return n;
    }
    std::vector<double> dice;
    for (int i = 0; i < count; ++i) {
      double die = 0;
      for (int chain = 0;; ++chain) {
        double f = Draw(sides);
        for (int times = 0; rerolls(f) && !(once && times == 1); ++times) {
          if (times == 100) {
            n.value.failed = true;
            return n;
          }
          f = Draw(sides);
        }
        die += f;
        if (!explode || f != highest) break;
        if (chain == 100) {
          n.value.failed = true;
          return n;
        }
        if (explode == 1) {
          dice.push_back(die);
          die = 0;
        }
      }
      dice.push_back(die);
    }
    std::vector<double> sorted = dice;
    std::sort(sorted.begin(), sorted.end());
    const int all = static_cast<int>(dice.size());
    int kept = all;
    bool highestKept = true;
    if (keep == 1 || keep == 2) kept = std::min(keepCount, all);
    if (keep == 3 || keep == 4) kept = std::max(all - keepCount, 0);
    if (keep == 2 || keep == 3) highestKept = false;
    double total = 0;
    for (int i = 0; i < kept; ++i)
      total += sorted[static_cast<std::size_t>(highestKept ? all - 1 - i : i)];
    n.value.v = total;
    return n;
  }

  std::mt19937 random_;
};

TEST_F(Numbers, RandomExpressionsAgreeWithAPlainEvaluator) {
  for (std::uint32_t seed = 1; seed <= 20000; ++seed) {
    Builder builder(seed);
    const Builder::Node n = builder.Expression(4);
    SCOPED_TRACE(n.text);
    host.uniforms.assign(builder.uniforms.begin(), builder.uniforms.end());
    host.exhausted = 0;
    const Text shown = Roll(FromAscii(n.text));
    if (n.value.failed) {
      ASSERT_EQ(shown, kCalcErrorMarker) << "seed " << seed;
    } else {
      ASSERT_EQ(shown, NumberText(n.value.v)) << "seed " << seed;
      ASSERT_TRUE(host.uniforms.empty()) << "seed " << seed;
      ASSERT_EQ(host.exhausted, 0) << "seed " << seed;
      ASSERT_TRUE(host.messages.empty()) << "seed " << seed;
    }
    host.messages.clear();
  }
}

}  // namespace
}  // namespace zorvane
