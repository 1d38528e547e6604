// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Assignment lines run from their compiled form give what the text path gives: every script
// here runs twice, compiling on and off, from the same seed, and the two runs must leave the
// same result, log, messages and generator.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/random.h"
#include "script/script.h"
#include "script/state.h"
#include "support/gtest_text.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

// A generator source that raises the break flag at its reseed numbered breakAtReseed: both
// paths reseed once per calculation in the same order, so the break falls at the same point of
// the run (yields do not: the compiled form scans no text).
class SeededSource final : public RandomSource {
 public:
  SeededSource(std::uint64_t seed, bool direct) : generator_(seed), direct_(direct) {}
  void Reseed(float timeOfDay) override {
    generator_.Mix(timeOfDay);
    if (++reseeds == breakAtReseed) RunFlags().breakFlag = true;
  }
  void DrawUniform(float* out, std::size_t n) override { generator_.Fill(out, n); }
  Generator* DiceGenerator() override { return direct_ ? &generator_ : nullptr; }
  std::uint64_t Next() { return generator_.Next(); }

  long reseeds = 0;
  long breakAtReseed = 0;

 private:
  Generator generator_;
  bool direct_;
};

struct Outcome {
  Text result, log;
  std::vector<Text> messages;
  std::vector<Text> windows;  // each output window's text, in opening order
  std::uint64_t next = 0;     // the generator's next value after the run
  long reseeds = 0;
  std::uint64_t compiledPasses = 0;
  std::uint64_t compiledLoops = 0;
  std::uint64_t compiledPrints = 0;
};

struct Conditions {
  std::uint64_t seed = 7;
  bool direct = true;  // the dice drawn straight from the generator, as zorvane-roll's are
  long breakAtReseed = 0;
  bool longResults = false;  // the log on from the start
  int marginIncrement = 4;   // the margin a SELECT block widens
};

Outcome RunOnce(const std::string& script, bool compile, const Conditions& conditions) {
  CurrentState().Reset();
  testing::TestHost host;
  SeededSource source(conditions.seed, conditions.direct);
  source.breakAtReseed = conditions.breakAtReseed;
  SetRandom(&source);
  CurrentState().compileLines = compile;
  CurrentSettings().LongResults = conditions.longResults ? -1 : 0;
  CurrentSettings().MarginIncrement = conditions.marginIncrement;

  ScriptLines lines = SplitScriptText(FromAscii(script));
  Outcome outcome;
  TokenizeScript(lines, outcome.result);
  if (outcome.result.empty()) RunScript(lines, outcome.result, outcome.log);
  for (const testing::Message& message : host.messages) outcome.messages.push_back(message.text);
  for (const auto& window : host.windows) outcome.windows.push_back(window->text);
  outcome.next = source.Next();
  outcome.reseeds = source.reseeds;
  outcome.compiledPasses = CurrentState().compiledPasses;
  outcome.compiledLoops = CurrentState().compiledLoops;
  outcome.compiledPrints = CurrentState().compiledPrints;
  SetRandom(nullptr);
  return outcome;
}

// Runs the script both ways and checks that they agree; returns the compiled run's outcome.
Outcome BothWays(const std::string& script, const Conditions& conditions = {}) {
  const Outcome text = RunOnce(script, false, conditions);
  const Outcome compiled = RunOnce(script, true, conditions);
  EXPECT_EQ(text.compiledPasses, 0u);
  EXPECT_EQ(text.compiledLoops, 0u);
  EXPECT_EQ(text.compiledPrints, 0u);
  EXPECT_EQ(compiled.result, text.result) << script;
  EXPECT_EQ(compiled.log, text.log) << script;
  EXPECT_EQ(compiled.messages, text.messages) << script;
  EXPECT_EQ(compiled.windows, text.windows) << script;
  EXPECT_EQ(compiled.reseeds, text.reseeds) << script;
  EXPECT_EQ(compiled.next, text.next) << script;
  return compiled;
}

// After the script, every variable's value is written into the log by one traced assignment.
std::string ShowingValues(const std::string& script, const std::vector<std::string>& names) {
  std::string shown = script + "\nlogon\n";
  for (const std::string& name : names) shown += name + " = " + name + "\n";
  return shown;
}

struct EdgeCase {
  const char* name;
  const char* script;
  bool compiles;  // whether some pass runs from the compiled form
};

// Each case loops a few passes so that a change made inside the loop meets a line already
// compiled.
const EdgeCase kEdgeCases[] = {
    {"the bench loop", "var n\nvar i\nfor i = 1 to 20\nn = n + 1d6\nnext\nresult = n", true},
    {"no spaces, capitals", "var n\nvar i\nfor i = 1 to 5\nN=N+1D6-I\nnext\nresult = n", true},
    {"numbers, counts and sides with leading zeros",
     "var n\nvar i\nfor i = 1 to 5\nn = 007 + 01d06 - d4 + 0d6 + 3d0 + n\nnext\nresult = n", true},
    {"dice over two batches", "var n\nvar i\nfor i = 1 to 3\nn = n + 2000d6\nnext\nresult = n",
     true},
    {"negative values after - and +",
     "var n\nvar m\nvar i\nm = 0 - 5\nfor i = 1 to 5\nn = 3 - m + m - 1d6\nm = m - 7\nnext\n"
     "result = n",
     true},
    {"a later name inside an earlier one",
     "var a\nvar ab\nvar i\nfor i = 1 to 3\nab = ab + a + 1\n"
     "a = a + 2\nnext\nresult = ab",
     true},
    {"a name inside the target",
     "var n\nvar i\nvar ni\nfor i = 1 to 3\nni = ni + 1\nnext\nresult = ni", false},
    {"a name with a digit", "var x1\nvar i\nfor i = 1 to 3\nx1 = x1 + 1d6\nnext\nresult = x1",
     true},
    {"names with e and digits, as players write them",
     "var hero\nvar level\nvar damage2\nvar i\nfor i = 1 to 5\ndamage2 = 2d6+3\n"
     "hero = hero + damage2 - level\nlevel = level + 1\nnext\nresult = hero",
     true},
    {"a name of digits that a value runs into",
     "var a\nvar 12\nvar n\nvar i\na = 6 + 6\n12 = 5\nfor i = 1 to 3\nn = n + a\nnext\nresult = n",
     true},
    {"a name whose digits a value could complete",
     "var a\nvar b1\nvar n\nvar i\na = 2/2\nb1 = 80/2\nfor i = 1 to 3\nn = n + ba\nn = ba + n\nnext\n"
     "result = n",
     false},
    {"products, MOD and groups",
     "var n\nvar m\nvar x\nvar i\nm = 0 - 4\nfor i = 1 to 12\nn = 1d10\nx = (n*i) MOD 7\n"
     "x = x + m*n - (m - 2)*3 MOD 5 + (2 - n) MOD m + 0 - n MOD i * 2\nif x MOD 3 = 0\n"
     "x = x * (i + (m))\nendif\nif n*2 > m*m + 1\nx = x - 1\nendif\nif 5 = m*i + 1\nendif\n"
     "m = m + 1\nnext\nresult = x",
     true},
    {"a product of 0 and a negative value, outside and inside a group",
     "var m\nvar x\nvar y\nvar z\nvar i\nm = 0 - 3\nfor i = 1 to 2\nx = m*0\ny = (0*m)\n"
     "z = 2*0*m\nnext\nlogon\nselect x\nendselect\nselect y\nendselect\nselect z\nendselect\n"
     "result = x",
     true},
    {"a MOD whose divisor becomes 0, a product past 1E15",
     "var n\nvar m\nvar i\nm = 2\nfor i = 1 to 4\nn = 7 MOD m\nm = m - 1\nn = 99999999 * 99999999\n"
     "n = 99999 * 9999\nnext\nresult = n",
     true},
    {"IF conditions of sums",
     "var n\nvar hits\nvar i\nfor i = 1 to 20\nn = 1d10\nif n >= 8\nhits = hits + 1\nendif\n"
     "if n + 1 <> 2d6 - i\nhits = hits - 1\nendif\nif n = 3\nhits = hits + 100\nendif\n"
     "if hits < n\nendif\nif 2 <= n\nif n > i\nhits = hits + 1000\nendif\nendif\nif n\nendif\n"
     "x = n > 5\nnext\nresult = hits",
     true},
    {"dice and values turned by the groups around them",
     "var n\nvar m\nvar x\nvar i\nm = 0 - 2\nfor i = 1 to 12\nn = 5 - (2d6 - n) - (3 - (d4 + m)) + d8\n"
     "if 1d6 - (m - 2d4) > d10 - n + (i - (3 - m))\nx = x + 1\nendif\nif 2 - (i - 1) = 0 - (m - n)\n"
     "x = x - 1\nendif\nm = m + 1\nnext\nresult = n * 100 + x",
     true},
    {"EXITFOR out of an inner loop, and with no loop running",
     "var n\nvar i\nvar k\nexitfor\nfor i = 1 to 4\nfor k = 1 to 10\nn = n + 1d6\nif n > 3 * i\n"
     "exitfor\nendif\nnext\nn = n - k\nnext\nresult = n",
     true},
    {"NEXT past its loop", "var n\nvar i\nfor i = 1 to 2\nn = n + 1\nnext\nnext\nresult = n", true},
    {"a comparison stored by an assignment",
     "var n\nvar z\nvar i\nfor i = 1 to 6\nn = 1d6\nz = z + 0\nz = n >= 4\nnext\nresult = z", true},
    {"a negative value right of a comparison",
     "var m\nvar n\nvar i\nm = 0 - 3\nfor i = 1 to 3\nif 1 >= m + 1\nn = n + 1\nendif\n"
     "if 1 = m\nn = n + 10\nendif\nif m + 1 < m - 1\nn = n + 100\nendif\nif m = m + 0\n"
     "n = n + 1000\nendif\nm = m + 2\nnext\nresult = n",
     true},
    {"IF conditions that the compiled form does not take",
     "var n\nvar i\nfor i = 1 to 2\nif n = -3\nendif\nif 1 > 0 > n\nendif\nif (n) = (0)\nendif\n"
     "if 1 =< 2\nendif\nif n MOD 2d6 = 0\nendif\nif n MOD(2) = 0\nendif\nif nMOD 2 = 0\nendif\nif n ^ 2 = 0\nendif\nif n = \nendif\nif = n\nendif\nnext\nresult = n",
     false},
    {"an IF without ENDIF", "var n\nvar i\nfor i = 1 to 3\nn = n + 1\nif n = 2\nnext\nresult = n",
     true},
    // 1E+20 + 1 stays 1E+20 (its exponent's sign is no operator), a value no pass can take
    // as written exactly: every pass takes the text path.
    {"a name e beside a big value",
     "var e\nvar i\ne = 100000000000000000000\nfor i = 1 to 3\ne = e + 1\nnext\nresult = e", false},
    {"a name d makes dice terms numbers",
     "var d\nvar n\nvar i\nfor i = 1 to 3\nn = n + 3d6\nnext\n"
     "result = n",
     false},
    {"a value before a d is a count",
     "var n\nvar x\nvar i\nn = 4/2\nfor i = 1 to 3\nx = x + nd6\nnext\n"
     "result = x",
     false},
    {"a value after the sides",
     "var n\nvar x\nvar i\nn = 4/2\nfor i = 1 to 3\nx = x + 1d6n\nnext\n"
     "result = x",
     false},
    {"a value beside a number",
     "var n\nvar x\nvar i\nn = 4/2\nfor i = 1 to 3\nx = 1n + x\nnext\n"
     "result = x",
     false},
    {"a value reaching 1E15 mid-loop",
     "var n\nvar i\nn = 999999999999990\nfor i = 1 to 8\nn = n + 1d6\nnext\nresult = n", true},
    {"a bound past 1E15 from the dice",
     "var n\nvar i\nfor i = 1 to 3\nn = 999999999999000 + 1d999999999\nnext\nresult = n", false},
    {"16 significant digits rounded by the text",
     "var n\nvar i\nn = 1234567890123456\nfor i = 1 to 3\nn = n + 1\nnext\nresult = n", false},
    {"a fraction, then whole again",
     "var n\nvar i\nn = 1/2\nfor i = 1 to 4\nn = n + 1d6\n"
     "if i = 2\nn = 4\nendif\nnext\nresult = n",
     true},
    {"a negative zero, traced by SELECT",
     "var n\nvar x\nn = -0\nx = n\nlogon\n"
     "select n\nendselect\nselect x\nendselect\nresult = 1/n",
     true},
    {"VAR adds a name that captures part of the line",
     "var n\nvar i\nfor i = 1 to 4\nn = n + 1d6\nif i = 2\nvar d\nendif\nnext\nresult = n", true},
    {"VAR adds a name that captures the target",
     "var nn\nvar i\nfor i = 1 to 4\nnn = nn + 1\nif i = 2\nvar n\nendif\nnext\nresult = nn", true},
    {"DEFINE makes d6 a range die type",
     "var n\nvar i\nfor i = 1 to 4\nn = n + 1d6\nif i = 2\ndefine d6 = 10 to 12\nendif\nnext\n"
     "result = n",
     true},
    {"a die type name that might reach a value",
     "define d6+q = 1 to 3\nvar x\nvar n\nvar i\nfor i = 1 to 3\nn = 1d6+x\nnext\nresult = n",
     false},
    {"a die type name that cannot reach a value",
     "define d6y = 1 to 3\nvar n\nvar i\nfor i = 1 to 3\nn = 1d6 + n + 2\nnext\nresult = n", true},
    {"DIE changes the die type of a bare d",
     "var n\nvar i\nfor i = 1 to 4\nn = n + 1d + d\nif i = 2\ndie = 20\nendif\nnext\nresult = n",
     true},
    {"FOR with dice, steps and names in its range",
     "var n\nvar i\nvar k\nvar total\nn = 3\nfor i = 1 to 6\nfor k = d4 - 2 TO n + 1d6 Step n MOD 2 + 2\n"
     "total = total + k\nnext\nfor k = n to 0 step 0 - 2\nnext\nn = n - 1\nnext\nresult = total",
     true},
    {"LOGON in the middle of the loop",
     "var n\nvar i\nfor i = 1 to 4\nn = n + 1d6\nif i = 2\nlogon\nendif\nnext\nresult = n", true},
    {"dice functions go first",
     "var n\nvar i\nfor i = 1 to 3\nn = n + @best(1,2d6)\nnext\nresult = n", false},
    {"character generation with @best",
     "var hero\nvar stat\nvar roll\nvar eighteens\nfor hero = 1 to 20\nfor stat = 1 to 6\n"
     "roll = @best(3,4d6)\nif roll = 18\neighteens = eighteens + 1\nendif\nnext\nnext\n"
     "result = eighteens",
     true},
    {"calls where a sum begins",
     "var n\nvar x\nvar i\nfor i = 1 to 8\nn = 1d6\nx = @worst(2, 3d6) + 1d4 - n\n"
     "x = ( @best(1,2d20) ) * 2 + x\nx = @BEST( 2 , 4D6 ) MOD 7 = 1\nx = (@best(1,2d6)) MOD 3\n"
     "x = @best(5,3d6) - 2*n\nx = @best(1,2d6) = 7\nx = @worst(1,1d1)\n"
     "if @best(2,4d6) >= 9\nn = n + @best(1,2d6)\nendif\nif (@worst(1,2d6) + n) > 4 + n\nendif\n"
     "next\nresult = n + x",
     true},
    {"calls inside SELECT write their margin",
     "var x\nvar i\nfor i = 1 to 3\nselect i\ncase 2\n"
     "x = @best(2,3d6)\nendselect\nnext\nresult = x",
     true},
    {"calls the compiled form does not take",
     "var n\nvar x\nvar i\nfor i = 1 to 2\nx = @best(1,2d6) * 2\nx = 2 + @best(1,2d6)\n"
     "x = @best(0,2d6)\nx = @best(1,d6)\nx = @best(n,2d6)\nx = @best(1,2d6+1)\n"
     "x = @lcap(2,3d6)\nx = @best(1,101d6)\nx = @best(1,0d6)\nx = @best (1,2d6)\n"
     "if 1 < @best(1,2d6)\nendif\nx = @best(1,2d6)@best(1,2d6)\nx = @best(40000,2d6)\n"
     "x = @best(1,2d6\nnext\nresult = x",
     false},
    {"a name in a call's arguments",
     "var d\nvar x\nvar i\nfor i = 1 to 3\nx = @best(1,2d6)\n"
     "next\nresult = x",
     false},
    {"a name of digits beside a call",
     "var x\nvar 6\nvar i\n6 = 9\nfor i = 1 to 3\nx = @best(1,2d6)\nnext\nresult = x", true},
    {"DEFINE makes a call's die a range die type",
     "var x\nvar i\nfor i = 1 to 4\nx = @best(2,3d6) + x\nif i = 2\ndefine d6 = 10 to 12\n"
     "endif\nnext\nresult = x",
     true},
    {"a list reference",
     "var n\nvar i\nlist w\nlistbegin w\nitem 5\nlistend\nfor i = 1 to 3\n"
     "n = n + w(1)\nnext\nresult = n",
     true},
    {"a list scanned by its index, past both ends",
     "var n\nvar total\nvar pass\nlist w\nlistbegin w\nfor n = 1 to 12\nitem n\nnext\nlistend\n"
     "for pass = 1 to 2\nfor n = 0 - 1 to 14\ntotal = total + w(n) * 2 - w(00002)\n"
     "if w(n) MOD 3 = w(1)\ntotal = total - 1\nendif\nnext\nnext\nresult = total",
     true},
    {"items that are no whole number's text",
     "var n\nvar x\nlist w\nlistbegin w\nitem 7\nitem 1d6\nitem 007\nitem -0\nitem -5\n"
     "item 1.5\nitem 1234567890123456\nitem \nitem 0\nlistend\nfor n = 1 to 10\nx = x + w(n)\n"
     "x = w(n) - x\nnext\nresult = x",
     true},
    {"indexes beyond 16 bits",
     "var n\nvar x\nlist w\nlistbegin w\nitem 7\nlistend\nn = 40000\n"
     "x = w(1) + w(n)\nresult = x",
     true},
    {"lists whose names overlap, and a list name with a digit",
     "var n\nvar x\nlist aw\nlist w\nlist w2\nlistbegin w\nitem 3\nlistend\nlistbegin aw\n"
     "item 4\nlistend\nlistbegin w2\nitem 5\nlistend\nfor n = 1 to 3\nx = aw(1) + w(n) + x\n"
     "x = w2(1) + x\nx = w(n + 1) + x\nx = w((1)) + x\nx = xaw(1)\nnext\nresult = x",
     true},
    {"an empty list", "var n\nvar x\nlist w\nfor n = 1 to 3\nx = w(n) + 1\nnext\nresult = x",
     false},
    {"a list name that the line does not hold",
     "var n\nvar i\nlist w\nfor i = 1 to 3\nn = n + 1\n"
     "next\nresult = n",
     true},
    {"result and winresult", "var i\nfor i = 1 to 3\nresult = i + 1d6\nwinresult = i + 1\nnext",
     false},
    {"an undeclared target", "var i\nfor i = 1 to 3\ny = i + 1d6\nnext\nresult = 5", false},
    {"what is no sum",
     "var n\nvar i\nfor i = 1 to 2\nn = n / 2\nn = n + 7 mod 3\nn = +5 + n\n"
     "n = 1e3 + n\nn = n + (1\nn = (n))\nn = n \\ 2\nn = 2 ^ n\nn = n | 1\nn = 5 5\nn =\nn = 1 = = 1\nn = \"a\" 1d6\nn = 1d6d6\n"
     "n = 1 d6\nnext\nresult = n",
     false},
    {"counts and numbers too long",
     "var n\nvar i\nfor i = 1 to 2\nn = 0000000001d6\n"
     "n = 1234567890123456789 + n\nnext\nresult = n",
     false},
};

TEST(CompiledLines, EdgeCasesGiveWhatTheTextPathGives) {
  for (const EdgeCase& edge : kEdgeCases) {
    SCOPED_TRACE(edge.name);
    for (const bool direct : {true, false}) {
      const Outcome outcome = BothWays(edge.script, {7, direct, 0});
      EXPECT_EQ(outcome.compiledPasses > 0, edge.compiles) << direct;
      BothWays(edge.script, {7, direct, 0, true});
    }
  }
}

// The compiled form leaves the value exact where the text would: a sum stays whole and is
// stored as the sum, and the pass at 1E15 takes the text path, which writes the exponent form.
TEST(CompiledLines, ValuesAroundTheExponentForm) {
  const Outcome near = BothWays("var n\nn = 999999999999990 + 9\nresult = n");
  EXPECT_EQ(near.result, u"999999999999999");
  EXPECT_EQ(near.compiledPasses, 1u);
  const Outcome past = BothWays("var n\nn = 999999999999990 + 10\nresult = n");
  EXPECT_EQ(past.result, u"1E+15");
  EXPECT_EQ(past.compiledPasses, 0u);
}

// A call of @best or @worst runs compiled on every pass and writes the trace line the rules
// write whatever LongResults says, with the same kept dice.
TEST(CompiledLines, DiceFunctionCallsRunCompiled) {
  const Outcome outcome = BothWays(
      "var x\nvar i\nfor i = 1 to 5\nx = @best(3,4d6)\nx = @worst(2, 3d6) + x\nnext\nresult = x");
  EXPECT_EQ(outcome.compiledPasses, 10u);
  EXPECT_NE(outcome.log.find(u"Best(3,+"), Text::npos);
  EXPECT_NE(outcome.log.find(u"Worst(2,+"), Text::npos);
  const Outcome traced = BothWays(
      "var x\nvar i\nfor i = 1 to 5\nx = @best(3,4d6)\nx = @worst(2, 3d6) + x\nnext\nresult = x",
      {7, true, 0, true});
  EXPECT_EQ(traced.compiledPasses, 10u);
  for (const char16_t* piece : {u"4d6= +", u"3d6= +", u"Calc: +"})
    EXPECT_NE(traced.log.find(piece), Text::npos) << ToUtf8(piece);
}

// FOR lines whose range is of the compiled form begin their loop from it: start, end and step
// calculated in this order, each reseeding, within 32 bits, with or without the log.
TEST(CompiledLines, ForLinesRunCompiled) {
  struct Case {
    const char* script;
    std::uint64_t loops;  // FOR passes from the compiled form
  };
  const Case cases[] = {
      {"var i\nvar j\nvar n\nfor i = 1 to 3\nfor j = i to 1d6 + i step 2\nn = n + j\nnext\nnext\n"
       "result = n",
       4},
      {"var i\nvar j\nvar n\nfor i = 3 to 1\nfor j = 5 - i TO i*2 STEP 0 - 1\nn = n + j\nnext\nnext\n"
       "result = n",
       4},
      {"var i\nvar n\nlist w\nlistbegin w\nitem 4\nlistend\nfor i = w(1) to (w(1) + 2) = 6\n"
       "n = n + i\nnext\nresult = n",
       1},
      // Beyond 32 bits, the text path's overflow; no TO, an undeclared counter, a counter that a
      // name captures, a step that is no expression of the form: all the text path's.
      {"var i\nfor i = 1 to 3000000000\nnext\nresult = i", 0},
      {"var i\nvar n\nn = 2147483647\nfor i = 1 to n + 1\nnext\nresult = i", 0},
      {"var i\nfor i = 1 2\nnext\nresult = i", 0},
      {"for k = 1 to 2\nnext\nresult = 1", 0},
      {"var ij\nvar j\nfor ij = 1 to 2\nnext\nresult = ij", 0},
      {"var i\nfor i = 1 to 4 step 3/2\nnext\nresult = i", 0},
      {"var i\nfor i = 1 to @best(1,2d6)\nnext\nresult = i", 0},
  };
  for (const Case& c : cases) {
    for (const bool longResults : {false, true}) {
      const Outcome outcome = BothWays(c.script, {7, true, 0, longResults});
      EXPECT_EQ(outcome.compiledLoops, c.loops) << c.script;
    }
  }
}

// PRINT and PRINTNL lines of quoted texts and expressions without dice print from their compiled
// form: each part its own calculation with its own reseed, quoted parts and blank gaps as
// written; the rest (a name in a quoted part, dice, a call, a list item) takes the text path.
TEST(CompiledLines, PrintLinesRunCompiled) {
  struct Case {
    const char* lines;  // run three times in a loop over i, with n = 0 - 4 and k = 7
    std::uint64_t prints;
  };
  const Case cases[] = {
      {"printnl w, \"roll \" i", 3},
      {"PRINTNL W , i*k MOD 5 \"|\" n - i \"\"   \" so \" (i + 1) * n\nprint w, i > 1", 6},
      {"printnl w, i\nprintnl w,\nprintnl w, \"  \"  \"x\"\nprintnl w, \"ab", 12},
      // The last line's value reaches 1E15 from its second pass on.
      {"printnl w, n*0\nprintnl w, n\nprintnl w, 999999999999990 + k * i", 7},
      {"printnl nowhere, i + 1\nprintnl w, i = 2 \" \" n <> k", 6},
      // A name that stands in MOD itself: the text path's, as it substitutes there.
      {"var m\nprintnl w, i MOD 2", 0},
      // Names in quoted parts, dice, calls, items, operators of the text path, a part that is
      // no expression: the text path's.
      {"printnl w, \"i is \" i\nprintnl w, 1d6 \" \" i\nprintnl w, @best(1,2d6)\n"
       "printnl w, v(1)\nprintnl w, i / 2\nprintnl w, i i\nprintnl w, 1E+20 + i",
       0},
  };
  for (const Case& c : cases) {
    const std::string script =
        std::string(
            "var i\nvar n\nvar k\nlist v\nlistbegin v\nitem 5\nlistend\nn = 0 - 4\n"
            "k = 7\nopen window w\nfor i = 1 to 3\n") +
        c.lines + "\nnext\nresult = i";
    for (const bool longResults : {false, true}) {
      const Outcome outcome = BothWays(script, {7, true, 0, longResults});
      EXPECT_EQ(outcome.compiledPrints, c.prints) << script;
      EXPECT_EQ(outcome.windows.size(), 1u) << script;
    }
  }
  // A value past the exact whole numbers prints as the text path writes it.
  const Outcome big = BothWays(
      "var x\nopen window w\nx = 999999999999999\nprintnl w, x + 1\nprintnl w, x\nresult = 1");
  EXPECT_EQ(big.compiledPrints, 1u);
  ASSERT_EQ(big.windows.size(), 1u);
  EXPECT_EQ(big.windows[0], u"1E+15\r\n999999999999999\r\n");
}

// With the log on, lines run compiled too and write the text path's trace: the terms' lines,
// the "Calc:" line with the values and totals in place, an IF's "If" line.
TEST(CompiledLines, LinesRunCompiledWithTheLogOn) {
  const Outcome outcome = BothWays(
      "var n\nvar m\nvar i\nm = 0 - 2\nfor i = 1 to 5\nn = n + 2d6 - (m*3)\nif n > 10\nendif\n"
      "if n + 0d6 >= 1d4\nendif\nnext\nresult = n",
      {7, true, 0, true});
  EXPECT_EQ(outcome.compiledPasses, 16u);
  for (const char16_t* piece : {u"2d6= +", u"0d6= = 0", u"Calc: ", u"- (-2*3)= ", u"If : "})
    EXPECT_NE(outcome.log.find(piece), Text::npos) << ToUtf8(piece);
}

// Traced lines inside a block, behind a narrow margin and one wider than a line's own buffer
// takes, with the dice drawn from the generator and through the random source, in one batch
// and over several; values of more than two digits, negative ones, and a product's -0.
TEST(CompiledLines, TracedLinesBehindAMargin) {
  const std::string script =
      "var n\nvar m\nvar i\nm = 0 - 250\nselect 1\ncase 1\nfor i = 1 to 4\n"
      "n = n + 2d6 - (m*3) + 1500d6\nif n > 10\nendif\nif n + 1d4 >= 2d6\nendif\nm = 0 * m\n"
      "next\nendselect\nresult = n";
  for (const int margin : {4, 300}) {
    for (const bool direct : {true, false}) {
      SCOPED_TRACE(::testing::Message() << margin << (direct ? " direct" : " drawn"));
      const Outcome outcome = BothWays(script, {7, direct, 0, true, margin});
      EXPECT_EQ(outcome.compiledPasses, 17u);
      const Text indent(static_cast<std::size_t>(margin), u' ');
      for (const Text& piece :
           {indent + u"2d6= +", indent + u"If : ", indent + u"Calc: 0 * -250= 0"})
        EXPECT_NE(outcome.log.find(piece), Text::npos) << ToUtf8(piece);
    }
  }
}

// A break stops both runs at the same line, with the same dice cut short, whether the break
// falls before a roll, inside a roll of several batches, or while BREAKOFF holds it.
TEST(CompiledLines, BreaksStopAtTheSamePoint) {
  const std::string loop = "var n\nvar i\nfor i = 1 to 10\nn = n + 1d6 + 3000d6\nnext\nresult = n";
  const std::string calls =
      "var n\nvar i\nfor i = 1 to 10\nn = @best(3,4d6) + 3000d6\nnext\nresult = n";
  const std::string held =
      "var n\nvar i\nbreakoff\nfor i = 1 to 10\nn = n + 3000d6\nnext\nbreakon\nn = n + 1\n"
      "result = n";
  // A break raised at a reseed of a line that rolls nothing stops the run at the next line.
  const std::string skips =
      "var n\nvar i\nfor i = 1 to 10\nn = n + 1d6\nif n > 20\nn = n - 3\nendif\nif n MOD 2 = 0\n"
      "endif\nnext\nresult = n";
  for (const long at : {1L, 3L, 6L}) {
    for (const bool direct : {true, false}) {
      SCOPED_TRACE(at);
      EXPECT_EQ(BothWays(ShowingValues(skips, {"n", "i"}), {11, direct, at}).result, u"<break>");
      EXPECT_EQ(BothWays(ShowingValues(loop, {"n", "i"}), {11, direct, at}).result, u"<break>");
      EXPECT_EQ(BothWays(ShowingValues(calls, {"n", "i"}), {11, direct, at}).result, u"<break>");
      BothWays(ShowingValues(held, {"n", "i"}), {11, direct, at});
      BothWays(ShowingValues(loop, {"n", "i"}), {11, direct, at, true});
    }
  }
}

// Random lines from names, values and operators chosen to meet the edges: names that hold or
// meet one another, digits, "e", "d"; values with fractions, signs, 15 and more digits,
// exponent forms; dice; junk. Every variable's value is logged at the end.
std::string RandomScript(std::mt19937& random) {
  const std::vector<std::string> names = {"n", "a",  "ab", "b",  "x",  "d",
                                          "e", "z1", "q",  "nq", "qn", "w"};
  const std::vector<std::string> values = {"0",
                                           "7",
                                           "0 - 3",
                                           "1/2",
                                           "999999999999990",
                                           "999999999999999",
                                           "1234567890123456",
                                           "-0",
                                           "1E+20",
                                           "0 - 999999999999998",
                                           "2.5",
                                           "100"};
  const std::vector<std::string> operands = {"1d6",
                                             "d20",
                                             "3d4",
                                             "0d6",
                                             "12",
                                             "0",
                                             "1d0",
                                             "2000d6",
                                             "d",
                                             "1d",
                                             "1e2",
                                             "2d6d",
                                             "(1)",
                                             "005",
                                             "(0 - 2)",
                                             "(3d4 + 1)",
                                             "(2*3 MOD 4)",
                                             "(1",
                                             "@best(3,4d6)",
                                             "@worst(1, 2d20)",
                                             "@best(4,3d6)",
                                             "(@best(1,2d6))",
                                             "@best(0,2d6)",
                                             "@worst(2,d)",
                                             "v(1)",
                                             "v(i)",
                                             "v(0)",
                                             "v(a)",
                                             "v(99)",
                                             "v(1"};
  const std::vector<std::string> operators = {" + ", " - ",  "+", "-",     " * ",  " ",
                                              "--",  " +  ", "*", " MOD ", " MOD "};
  auto pick = [&](const auto& from) { return from[random() % from.size()]; };

  std::vector<std::string> declared;
  std::string script;
  if (random() % 2) {
    script += "list v\nlistbegin v\n";
    for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k)
      script += "item " + pick(values) + "\n";
    script += "listend\n";
  }
  const int count = 2 + static_cast<int>(random() % 4);
  for (int k = 0; k < count; ++k) {
    const std::string name = pick(names);
    declared.push_back(name);
    script += "var " + name + "\n" + name + " = " + pick(values) + "\n";
  }
  // Ranges whose bounds stay small whatever names the script declares.
  const std::vector<std::string> ranges = {"1 to 3", "1 to 2 step 1", "4 to 1 step 0 - 2",
                                           "(2) to 3 STEP 1", "3 to 3"};
  script += "var i\nfor i = " + pick(ranges) + "\n";
  const int lines = 1 + static_cast<int>(random() % 3);
  for (int k = 0; k < lines; ++k) {
    std::string line = pick(declared) + " = ";
    const int terms = 1 + static_cast<int>(random() % 4);
    for (int t = 0; t < terms; ++t) {
      if (t > 0) line += pick(operators);
      line += random() % 2 ? pick(declared) : pick(operands);
    }
    script += line + "\n";
    if (random() % 8 == 0) script += "var " + pick(names) + "\n";
    if (random() % 12 == 0) script += "define d6 = 2 to 3\n";
  }
  if (random() % 2) {
    const std::vector<std::string> comparisons = {" = ",  " <> ", "<",    " > ",
                                                  " <= ", ">=",   " =< ", " = -"};
    script += "if " + pick(declared) + pick(operators) + pick(operands) + pick(comparisons) +
              (random() % 2 ? pick(declared) : pick(operands)) + "\n" + pick(declared) +
              " = 1d6\n" + (random() % 4 ? "endif\n" : "");
  }
  if (random() % 2) {
    const std::vector<std::string> texts = {"\"a \"", "\" \"", "\"\"",  "\"n\"",
                                            "\"x=\"", "  ",    "\"open"};
    std::string line = random() % 2 ? "printnl o, " : "print o,";
    for (int parts = 1 + static_cast<int>(random() % 3); parts > 0; --parts) {
      switch (random() % 3) {
        case 0: line += pick(texts); break;
        case 1: line += pick(declared); break;
        default: line += pick(declared) + pick(operators) + pick(operands); break;
      }
    }
    script = "open window o\n" + script + line + "\n";
  }
  script += "next\n";
  declared.push_back("i");
  return ShowingValues(script, declared);
}

TEST(CompiledLines, RandomLinesGiveWhatTheTextPathGives) {
  std::mt19937 random(2026);
  std::uint64_t compiled = 0, prints = 0;
  for (int k = 0; k < 3000; ++k) {
    const std::string script = RandomScript(random);
    SCOPED_TRACE(script);
    const Outcome outcome =
        BothWays(script, {static_cast<std::uint64_t>(k), k % 2 == 0, 0, k % 3 == 0});
    compiled += outcome.compiledPasses;
    prints += outcome.compiledPrints;
    if (::testing::Test::HasFailure()) break;
  }
  // The comparison means something only when many lines did run compiled.
  EXPECT_GT(compiled, 1000u);
  EXPECT_GT(prints, 300u);
}

}  // namespace
}  // namespace zorvane
