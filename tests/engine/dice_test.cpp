// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "engine/dice.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/settings.h"
#include "evaluate/number.h"
#include "support/gtest_text.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

using testing::Define;

class Dice : public ::testing::Test {
 protected:
  void LongResults(bool on) { CurrentSettings().LongResults = on ? -1 : 0; }
  testing::TestHost host;
};

TEST_F(Dice, GenerateAllDiceRollsEveryTermInPlace) {
  host.Faces(6, {4, 1, 6});
  host.Faces(20, {17});
  Text text = u"3d6+d20-2";
  Text results;
  GenerateAllDice(text, results);
  EXPECT_EQ(text, u"11+17-2");
  EXPECT_EQ(results, u"3d6= +4+1+6= 11\r\nd20= +17= 17\r\n");
  EXPECT_EQ(host.exhausted, 0);
}

TEST_F(Dice, LongResultsOffWritesNoTrace) {
  LongResults(false);
  host.Faces(6, {2, 3});
  Text text = u"2d6";
  Text results;
  GenerateAllDice(text, results);
  EXPECT_EQ(text, u"5");
  EXPECT_TRUE(results.empty());
}

TEST_F(Dice, CountAndSidesEdges) {
  struct Row {
    const char* term;
    std::vector<float> uniforms;
    double total;
    const char* line;
  };
  const Row rows[] = {
      {"0d6", {}, 0, "0d6= = 0\r\n"},
      {"3d", {0.1f, 0.5f, 0.9f}, 3, "3d= +1+1+1= 3\r\n"},  // no sides: every die gives 1
      {"d6", {0.75f}, 5, "d6= +5= 5\r\n"},
      {" 2d10 ", {0.0f, 0.99f}, 11, " 2d10 = +1+10= 11\r\n"},
  };
  for (const Row& row : rows) {
    host.uniforms.assign(row.uniforms.begin(), row.uniforms.end());
    Text term = FromAscii(row.term);
    Text detail;
    EXPECT_EQ(GetDieResult(term, detail), row.total) << row.term;
    EXPECT_EQ(detail, FromAscii(row.line)) << row.term;
    EXPECT_TRUE(host.uniforms.empty()) << row.term;
  }
}

TEST_F(Dice, DecimalPointAndSignsAreNotPartOfATerm) {
  host.Faces(4, {1, 2});
  host.Faces(6, {1, 1, 1, 1, 3});
  Text text = u"-2d4+1.5d6";
  Text results;
  GenerateAllDice(text, results);
  EXPECT_EQ(text, u"-3+1.7");
}

TEST_F(Dice, RangeAndListDieTypes) {
  Define("define dF = -1 to 1");
  Define("define d% = 10, 20, 30");
  host.RangeValues(-1, 1, {-1, 1});
  host.Faces(3, {1, 3, 2});
  Text text = u"2dF+3d%";
  Text results;
  GenerateAllDice(text, results);
  EXPECT_EQ(text, u"0+60");
  EXPECT_EQ(results, u"2dF= +-1+1= 0\r\n3d%= +10+30+20= 60\r\n");
}

TEST_F(Dice, ListNameEndsTheTermButRangeRollsIt) {
  Define("define dF = -1 to 1");
  Define("define dFF = 5, 6");
  host.RangeValues(-1, 1, {1, 1, 1, 1});
  Text text = u"4dFF";
  Text results;
  GenerateAllDice(text, results);
  EXPECT_EQ(text, u"4");  // one term, rolled as the range type
  EXPECT_EQ(results, u"4dFF= +1+1+1+1= 4\r\n");
}

TEST_F(Dice, HugeSidesFailOnceAndTheWholeTextFails) {
  Text text = u"2+1d" + Text(400, u'9');
  Text results;
  GenerateAllDice(text, results);
  EXPECT_EQ(text, u"<error>");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, kTooBigDieMessage);
  EXPECT_TRUE(results.empty());
}

TEST_F(Dice, RangeWiderThan32BitsIsTooBig) {
  Define("define dW = -2147483648 to 2147483647");
  Text term = u"1dW";
  Text detail;
  EXPECT_EQ(GetDieResult(term, detail), 0);
  EXPECT_EQ(term, u"<error>");
  EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(Dice, CapitalModStartsNoTerm) {
  EXPECT_EQ(FindDiceD(u"7 MOD 3"), kNoPos);
  EXPECT_EQ(FindDiceD(u"7MOD3d6"), 5u);
  EXPECT_EQ(FindDiceD(u"3mod2"), 3u);  // lower case is a die
  EXPECT_EQ(FindDiceD(u"MOd6"), 2u);
  host.Faces(6, {4});
  Text text = u"7MOD1d6";
  Text results;
  GenerateAllDice(text, results);
  EXPECT_EQ(text, u"7MOD4");
}

TEST_F(Dice, ReplaceDiceGivesSingleRolls) {
  LongResults(false);
  host.Faces(6, {3, 5, 2, 6});
  Text text = u"4d6";
  Text results;
  ReplaceDice(text, results);
  EXPECT_EQ(text, u"+3+5+2+6");
  EXPECT_TRUE(results.empty());

  LongResults(true);
  host.Faces(6, {3, 5});
  host.Faces(4, {2});
  Text two = u"2d6 - 1d4 ";
  ReplaceDice(two, results);
  EXPECT_EQ(two, u"+3+5-+2");
  EXPECT_EQ(results, u"2d6= +3+5= 8\r\n1d4= +2= 2\r\n");
}

TEST_F(Dice, BreakOutDiceAndLongGenDice) {
  Define("define dF = -1 to 1");
  Define("define dFF = 1, 2");
  Text left, term, right;
  BreakOutDice(u" 2 + 4dFF - 1 ", left, term, right);
  EXPECT_EQ(left, u"2 +");
  EXPECT_EQ(term, u"4dF");  // here the range type's name wins
  EXPECT_EQ(right, u"F - 1");

  host.Faces(6, {6, 2});
  Text rolls, detail = u"x";
  LongGenDice(u"2d6+5", rolls, detail);
  EXPECT_EQ(rolls, u"+6+2");
  EXPECT_EQ(detail, u"x2d6= +6+2= 8\r\n");
}

TEST_F(Dice, ListItemsAreTrimmedOnlyOnTheTotalsPath) {
  Define("define dL = 1, 2 ,x");
  host.Faces(3, {2});
  Text term = u"1dL", detail;
  EXPECT_EQ(GetDieResult(term, detail), 2);
  host.Faces(3, {2});
  Text rolls;
  term = u"1dL";
  EXPECT_EQ(LongGetDieResults(term, rolls, detail), 2);
  EXPECT_EQ(rolls, u"+2");
}

TEST_F(Dice, ExtremesAndDieType) {
  Define("define dF = -1 to 1");
  Define("define d% = 10, 30, 20");
  EXPECT_EQ(GetMaxResult(u"3d6"), 18);
  EXPECT_EQ(GetMinResult(u"3d6"), 3);
  EXPECT_EQ(GetMaxResult(u"2dF"), 2);
  EXPECT_EQ(GetMinResult(u"2dF"), -2);
  EXPECT_EQ(GetMaxResult(u"2d%"), 60);
  EXPECT_EQ(GetMinResult(u"d%"), 10);
  EXPECT_EQ(GetDieType(u"3d6+2"), u"6");
  EXPECT_EQ(GetDieType(u"4DF+1"), u"dF");
  EXPECT_EQ(GetDieType(u"2d%"), u"d%");
}

TEST_F(Dice, EveryDieConsumesOneValueAndStaysInRange) {
  host.generator = Generator(7);
  Text text = u"1000d6";
  Text results;
  LongResults(true);
  GenerateAllDice(text, results);
  EXPECT_EQ(host.exhausted, 1000);
  const double total = std::stod(ToUtf8(text));
  EXPECT_GE(total, 1000);
  EXPECT_LE(total, 6000);
  // every face of the trace lies within 1..6
  for (std::size_t p = results.find(u'+'); p != kNoPos; p = results.find(u'+', p + 1)) {
    EXPECT_GE(results[p + 1], u'1');
    EXPECT_LE(results[p + 1], u'6');
  }
}

}  // namespace
}  // namespace zorvane

namespace zorvane {
namespace {

// A text rolled again is rolled from how it was read the first time: with the same uniform
// values it must give exactly what reading it afresh gives.
TEST_F(Dice, ARepeatedTextRollsAsReadAfresh) {
  Define("define dF = -1 to 1");
  Define("define dFF = 5, 6, 7");
  Define("define d% = 10, 20 , x");
  // Tokens hold the cases where a term reads a total written by the one before it ("1d21d2",
  // "d2d"); joined by operators, totals never run into a later token, so counts stay small.
  const char* tokens[] = {"d",   "D",    "3d6",   "2d",      "d%",  "dF",     "4dFF", "10",
                          "MOD", "MOd6", "(",     ")",       "0d6", "1d21d2", "d2d",  "7",
                          "x",   "2d10", "1.5d4", "7MOD2d6", "2dd", "dFF3"};
  const char* joins[] = {"+", "-", " ", "*", "(", ")"};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(tokens) - 1);
  std::uniform_int_distribution<std::size_t> join(0, std::size(joins) - 1);
  std::uniform_int_distribution<int> length(1, 8);
  for (int round = 0; round < 3000; ++round) {
    Text text = FromAscii(tokens[pick(random)]);
    for (int n = length(random); n > 1; --n)
      text += FromAscii(joins[join(random)]) + FromAscii(tokens[pick(random)]);
    LongResults(round % 2 == 0);
    std::vector<float> first(4000), second(4000);
    for (float& u : first) u = static_cast<float>(random() % 1000) / 1000.0f;
    for (float& u : second) u = static_cast<float>(random() % 1000) / 1000.0f;
    // Read it with the first values, roll it again with the second values (from what was
    // read), then read it afresh with the second values: the last two must agree.
    Text texts[3], traces[3];
    std::size_t left[3], shown[3];
    const long exhaustedBefore = host.exhausted;
    for (int pass = 0; pass < 3; ++pass) {
      if (pass != 1) {
        Text other = u"9d9", scratch;  // another text in between: the next pass reads afresh
        host.uniforms.assign(9, 0.5f);
        GenerateAllDice(other, scratch);
      }
      const std::vector<float>& values = pass == 0 ? first : second;
      host.uniforms.assign(values.begin(), values.end());
      host.messages.clear();
      texts[pass] = text;
      GenerateAllDice(texts[pass], traces[pass]);
      left[pass] = host.uniforms.size();
      shown[pass] = host.messages.size();
    }
    if (host.exhausted != exhaustedBefore) continue;  // more dice than values: not comparable
    ASSERT_EQ(texts[1], texts[2]) << ToUtf8(text);
    ASSERT_EQ(traces[1], traces[2]) << ToUtf8(text);
    ASSERT_EQ(left[1], left[2]) << ToUtf8(text);
    ASSERT_EQ(shown[1], shown[2]) << ToUtf8(text);
  }
}

TEST_F(Dice, ARepeatedTextFollowsChangedDieTypes) {
  Define("define dX = 1 to 1");
  Text a = u"2dX", results;
  GenerateAllDice(a, results);
  EXPECT_EQ(a, u"2");
  Define("define dX = 5 to 5");
  Text b = u"2dX";
  GenerateAllDice(b, results);
  EXPECT_EQ(b, u"10");
}

}  // namespace
}  // namespace zorvane

namespace zorvane {
namespace {

// A trace too long for memory fails the term with the out-of-memory message instead of ending
// the program; the busy pointer goes back to normal.
TEST_F(Dice, ATraceBeyondMemoryFailsTheTerm) {
  host.generator = Generator(3);
  Text term = u"60000000d6";
  Text detail;
  EXPECT_EQ(GetDieResult(term, detail), 0);
  EXPECT_EQ(term, u"<error>");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text,
            u"I'm sorry, but the following error has occurred:\rOut of memory\r\r"
            u"If rolling a huge die, or number of dice, please use something smaller.");
  EXPECT_EQ(host.busyResets, 1);
}

}  // namespace
}  // namespace zorvane

namespace zorvane {
namespace {

// A test host whose random source hands its generator to the dice, as the command line's does.
class DirectHost final : public testing::TestHost {
 public:
  Generator* DiceGenerator() override { return &generator; }
};

// Dice drawn straight from the generator give the dice, texts and traces of dice drawn through
// DrawUniform from the same sequence, and leave the sequence at the same place.
TEST(DiceGenerator, DirectDrawsMatchDrawUniform) {
  const char* texts[] = {"4d6",    "3d20+1d100", "d1",          "5d0",         "2.5d6",    "3d6.5",
                         "1000d6", "7d10",       "2d268435456", "2d268435457", "4d999999", "0d6"};
  for (const bool longResults : {false, true}) {
    for (const char* source : texts) {
      Text text[2], trace[2];
      std::uint64_t next[2];
      for (int direct = 0; direct < 2; ++direct) {
        std::unique_ptr<testing::TestHost> host =
            direct ? std::make_unique<DirectHost>() : std::make_unique<testing::TestHost>();
        CurrentSettings().LongResults = longResults ? -1 : 0;
        host->generator = Generator(11);
        text[direct] = FromAscii(source);
        GenerateAllDice(text[direct], trace[direct]);
        next[direct] = host->generator.Next();
        EXPECT_TRUE(host->messages.empty()) << source;
      }
      EXPECT_EQ(text[1], text[0]) << source;
      EXPECT_EQ(trace[1], trace[0]) << source;
      EXPECT_EQ(next[1], next[0]) << source;
    }
  }
}

// Esc stops a roll of dice alone at its next batch whichever way the dice are drawn: the same
// first batch of dice, its total, and the sequence left at the same place.
TEST(DiceGenerator, EscStopsDirectDrawsAsItStopsDrawUniform) {
  constexpr std::uint64_t kSeed = 5;
  // Presses Esc at the first yield after a die was drawn.
  class BreakingHost final : public testing::TestHost {
   public:
    explicit BreakingHost(bool direct) : direct_(direct) { generator = Generator(kSeed); }
    Generator* DiceGenerator() override { return direct_ ? &generator : nullptr; }
    void Yield() override {
      Generator now = generator, start(kSeed);
      if (now.Next() != start.Next()) RunFlags().breakFlag = true;
    }

   private:
    bool direct_;
  };
  Generator dice(kSeed);
  double firstBatch = 0;
  for (std::size_t i = 0; i < kDiceBatch; ++i)
    firstBatch += std::floor(static_cast<double>(dice.NextUniform()) * 6) + 1;
  const std::uint64_t nextAfter = dice.Next();

  for (const bool longResults : {false, true}) {
    for (const bool direct : {false, true}) {
      BreakingHost host(direct);
      RunFlags() = {};
      CurrentSettings().LongResults = longResults ? -1 : 0;
      Text text = u"100000d6", trace;
      GenerateAllDice(text, trace);
      EXPECT_EQ(text, NumberText(firstBatch)) << direct << longResults;
      EXPECT_EQ(host.generator.Next(), nextAfter) << direct << longResults;
    }
  }
}

// ReplaceDice writes the text in one pass; what it leaves is what its contract says: left +
// rolls + right as BreakOutDice splits the text, each trimmed, term after term, with "+" in
// front. Both read the same uniform values here; the rows hold counts that run into the rolls
// before them, "MOD" beside rolls, blanks and die type names.
TEST_F(Dice, ReplaceDiceLeavesWhatSplittingTermByTermLeaves) {
  Define("define dMO = 1 to 3");
  Define("define dX = 2,4,8");
  const char* const rows[] = {
      "3d6+2d4",          " 2d6 - 1d8 ", "1d6d6",  "2d6 d4",   "d6dd",   "2d6 5 3d4",
      "1d6MOD2d6",        "2d6MOD d4",   "3dMOD4", "2dMO Dd6", "2dX3d6", "4dX d6",
      "+1d6+1d6+1d6+1d6", "7",           "",       "d",        "2d6D6",  "1d6+5 2d6d",
      "  d6  d6  ",       "1d2MOD1d2DD",
  };
  for (const bool on : {true, false}) {
    LongResults(on);
    for (const char* row : rows) {
      SCOPED_TRACE(std::string(row) + (on ? " trace on" : " trace off"));
      host.generator = Generator{7};
      Text expected = FromAscii(row);
      Text expectedResults;
      while (HasDice(expected)) {
        Text left, term, right, rolls, detail;
        BreakOutDice(expected, left, term, right);
        LongGenDice(term, rolls, detail);
        if (on) expectedResults += detail;
        expected = left + Trim(rolls) + right;
      }
      expected = Trim(expected);
      if (expected.empty() || expected[0] != u'+') expected.insert(0, 1, u'+');
      host.generator = Generator{7};
      Text text = FromAscii(row);
      Text results;
      ReplaceDice(text, results);
      EXPECT_EQ(text, expected);
      EXPECT_EQ(results, expectedResults);
    }
  }
}

}  // namespace
}  // namespace zorvane
