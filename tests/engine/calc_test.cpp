// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "engine/calc.h"

#include <gtest/gtest.h>

#include "engine/settings.h"
#include "evaluate/failure.h"
#include "support/gtest_text.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

using testing::Define;

class CalcPipeline : public ::testing::Test {
 protected:
  testing::TestHost host;
};

TEST_F(CalcPipeline, ArithmeticWithTrace) {
  Text expression = u"2+3";
  Text results;
  EXPECT_EQ(Calc(expression, results), 5);
  EXPECT_EQ(expression, u"2+3");
  EXPECT_EQ(results, u"Calc: 2+3= 5");
  Text negative = u"3-5";
  results.clear();
  Calc(negative, results);
  EXPECT_EQ(results, u"Calc: 3-5=-2");
}

TEST_F(CalcPipeline, DiceThenCalcLine) {
  host.Faces(6, {4, 1, 6});
  Text expression = u"3d6+2";
  Text results;
  EXPECT_EQ(Calc(expression, results), 13);
  EXPECT_EQ(expression, u"11+2");
  EXPECT_EQ(results, u"3d6= +4+1+6= 11\r\nCalc: 11+2= 13");
}

TEST_F(CalcPipeline, FailuresBecomeCalcError) {
  struct Row {
    const char* expression;
    std::size_t messages;
  };
  const Row rows[] = {{"2+", 0},
                      {"1d99999999999999999999999999999999999999999999999999999999999"
                       "9999999999999999999999999999999999999999999999999999999999999"
                       "9999999999999999999999999999999999999999999999999999999999999"
                       "9999999999999999999999999999999999999999999999999999999999999"
                       "9999999999999999999999999999999999999999999999999999999999999"
                       "99999999999999999999999",
                       1},
                      {"1E300*1E300", 1}};
  for (const Row& row : rows) {
    host.messages.clear();
    Text expression = FromAscii(row.expression);
    Text results;
    EXPECT_EQ(Calc(expression, results), 0);
    EXPECT_EQ(expression, u"<calc error>");
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(host.messages.size(), row.messages) << row.expression;
  }
}

TEST_F(CalcPipeline, QuotedPartBetweenDice) {
  host.Faces(6, {4, 3});
  Text expression = u"1d6 \"x\" 1d6";
  Text results;
  Calc(expression, results);
  EXPECT_EQ(expression, u" 4\"x\" 3");
  // The inner calculations' traces are not kept.
  EXPECT_EQ(results, u"Calc:  4\"x\" 3= 4");
}

TEST_F(CalcPipeline, ManyQuotedPartsNeedNoStack) {
  Text expression;
  for (int i = 0; i < 10000; ++i) expression += u"1\"q\"";
  expression += u"2";
  Text results;
  EXPECT_EQ(Calc(expression, results), 1);
  // Each right part is replaced by the value of its own calculation.
  EXPECT_EQ(expression, u" 1\"q\" 1");
}

// A break stops a text of many quoted parts part way, in the walk of its parts or in the
// evaluation of its levels, as it stops a roll; BREAK OFF holds it, and the text is calculated
// whole.
TEST_F(CalcPipeline, BreakStopsManyQuotedParts) {
  constexpr int kParts = 10000;
  Text quoted;
  for (int i = 0; i < kParts; ++i) quoted += u"1\"q\"";
  quoted += u"2";
  const struct {
    const char* name;
    long breakAt;  // the yield at which the break key is pressed
    bool held;
  } cases[] = {
      {"in the walk", 50, false},
      {"in the levels", kParts + 50, false},
      {"held by BREAK OFF", 50, true},
  };
  for (const auto& c : cases) {
    RunFlags() = {};
    RunFlags().breakHeld = c.held;
    host.yields = 0;
    host.breakAtYield = c.breakAt;
    Text expression = quoted, results;
    const double value = Calc(expression, results);
    if (c.held) {
      EXPECT_EQ(value, 1) << c.name;
      EXPECT_EQ(expression, u" 1\"q\" 1") << c.name;
      EXPECT_FALSE(RunFlags().rollCut) << c.name;
    } else {
      EXPECT_EQ(value, 0) << c.name;
      EXPECT_EQ(expression, u"0") << c.name;
      EXPECT_TRUE(RunFlags().rollCut) << c.name;
      EXPECT_EQ(host.yields, c.breakAt) << c.name << ": stops at the yield that saw the break";
    }
  }
}

TEST_F(CalcPipeline, EveryCalcReseeds) {
  Text a = u"1", b = u"1 \"x\" 2", results;
  Calc(a, results);
  EXPECT_EQ(host.reseeds, 1);
  Calc(b, results);
  EXPECT_EQ(host.reseeds, 4);  // the whole, its left part, its right part
}

TEST_F(CalcPipeline, ExpandDiceGivesBareDTheDefaultType) {
  struct Row {
    const char* dieType;
    const char* before;
    const char* after;
  };
  const Row rows[] = {
      {"6", "d", "d6"},
      {"6", "2d", "2d6"},
      {"6", "2d8", "2d8"},
      {"6", "3d+d", "3d6+d6"},
      {"d10", "3d", "3d10"},
      {"6", "4dX", "4d6X"},
      {"6", "7 MOD 3", "7 MOD 3"},
      {"6", "3mod2", "3mod2"},
      {"6", "3MODd", "3MODd6"},
      {"6", "D", "d6"},
      {"6", "", ""},
      // Notation is read whole: Fudge and percentile sides, and the "d" of a drop.
      {"6", "4dF", "4dF"},
      {"6", "d%", "d%"},
      {"6", "4d6dl1", "4d6dl1"},
      {"6", "3dkh1", "3d6kh1"},
      {"8", "2d!+d", "2d8!+d8"},
  };
  for (const Row& row : rows) {
    CurrentSettings().DieType = FromAscii(row.dieType);
    Text text = FromAscii(row.before);
    ExpandDice(text);
    EXPECT_EQ(text, FromAscii(row.after)) << row.before;
  }
}

TEST_F(CalcPipeline, ExpandDiceKeepsDieTypeNames) {
  Define("define dF = -1 to 1");
  Define("define d% = 1, 2");
  Text text = u"4dF+2df";
  ExpandDice(text);
  EXPECT_EQ(text, u"4dF+2df");
  CurrentSettings().DieType = u"d%";
  Text percent = u"2d";
  ExpandDice(percent);
  EXPECT_EQ(percent, u"2d%");
  Text quoted = u"2d+\"d\"";
  CurrentSettings().DieType = u"6";
  ExpandAllDice(quoted);
  EXPECT_EQ(quoted, u"2d6+\"d\"");
}

// A "d" inside a die type name is part of the name, not a bare "d" of its own.
TEST_F(CalcPipeline, ExpandDiceGoesOnBehindADieTypeName) {
  Define("define dFudge = -1 to 1");
  Define("define dd = 5 to 5");
  const std::pair<const char*, const char*> rows[] = {
      {"4dFudge", "4dFudge"}, {"3dd", "3dd"},  {"2DFUDGE+d", "2DFUDGE+d6"},
      {"dd+3d", "dd+3d6"},    {"ddd", "ddd6"},  // "dd", then a bare "d"
  };
  for (auto [before, after] : rows) {
    Text text = FromAscii(before);
    ExpandDice(text);
    EXPECT_EQ(text, FromAscii(after)) << before;
  }
}

TEST_F(CalcPipeline, ExpandDiceScansEachDOnce) {
  CurrentSettings().DieType = u"6d";  // holds a "d" of its own
  Text text = u"d+d";
  ExpandDice(text);
  EXPECT_EQ(text, u"d6d+d6d");
}

VariableTables Tables() {
  VariableTables t;
  t.VarNames = {u"x"};
  t.TmpVal = {3};
  t.ListNames = {u"stats"};
  t.ListItems = {{u"10", u"12", u"14"}};
  return t;
}

TEST_F(CalcPipeline, ReplaceVarsVariablesThenLists) {
  const VariableTables tables = Tables();
  const std::pair<const char*, const char*> rows[] = {
      {"x+stats(2)", "3+12"},
      {"stats(9)", "14"},
      {"stats(0)", "10"},
      {"STATS(x)", "14"},
      {"y = stats(2", "y = stats(2"},
      {"X*x", "3*3"},
      {"stats((2)", "12"},
      {"x+x-x", "3+3-3"},
      {"stats(1)*stats(3)", "10*14"},
      {"stats(2)+stats(3", "12+stats(3"},
      {"stats(1 stats(2", "stats(1 stats(2"},
  };
  for (auto [before, after] : rows) {
    Text text = FromAscii(before);
    ReplaceVars(text, tables);
    EXPECT_EQ(text, FromAscii(after)) << before;
  }
}

TEST_F(CalcPipeline, ReplaceVarsValueTexts) {
  VariableTables t;
  t.VarNames = {u"x", u"e", u"a", u"ab"};
  t.TmpVal = {-1.5, 1e20, 7, 9};
  const std::pair<const char*, const char*> rows[] = {
      {"x*2", "-1.5*2"}, {"e+1", "1E+20+1"}, {"ab+1", "7b+1"}};
  for (auto [before, after] : rows) {
    Text text = FromAscii(before);
    ReplaceVars(text, t);
    EXPECT_EQ(text, FromAscii(after)) << before;
  }
  VariableTables big = Tables();
  Text text = u"stats(40000)";
  EXPECT_THROW(ReplaceVars(text, big), RunTimeError);
}

// A line's cost is its length and the names it holds, not the size of the tables: a short line
// among 10,000 variables and 10,000 lists does a few steps and no yield. A line that holds many
// names is long work: it lets events through as it goes, about once per kScanPerYield steps, so
// a break reaches it and a host that counts its yields (the fuzz host's budget) counts the work.
TEST_F(CalcPipeline, ReplaceVarsYieldsAsItWorks) {
  VariableTables tables;
  for (int i = 0; i < 10'000; ++i) {
    tables.VarNames.push_back(FromAscii("v" + std::to_string(i) + "_"));
    tables.TmpVal.push_back(i);
    tables.ListNames.push_back(FromAscii("l" + std::to_string(i)));
    tables.ListItems.push_back(ItemList{FromAscii(std::to_string(i))});
  }
  Text text = u"v17_ + l9999(1) + x(1)";
  host.yields = 0;
  ReplaceVars(text, tables);
  EXPECT_EQ(text, u"17 + 9999 + x(1)");
  EXPECT_EQ(host.yields, 0);

  std::string line;
  for (int i = 0; i < 400; ++i) line += "v" + std::to_string(i * 7) + "_+";
  text = FromAscii(line + "0");
  host.yields = 0;
  ReplaceVars(text, tables);
  // 400 names, each a pass over the line of about 2,500 characters.
  const long work = 400L * static_cast<long>(line.size());
  EXPECT_GE(host.yields, work / static_cast<long>(kScanPerYield));
  EXPECT_LE(host.yields, 2 * work / static_cast<long>(kScanPerYield));
}

TEST_F(CalcPipeline, CalcAroundQuotesKeepsQuotedParts) {
  host.Faces(6, {5});
  Text text = u"\"HP: \" 2+3 \"and\" 1d6 ";
  CalcAroundQuotes(text);
  EXPECT_EQ(text, u"\"HP: \"5\"and\"5");
  Text blank = u"  ";
  CalcAroundQuotes(blank);
  EXPECT_EQ(blank, u"  ");
}

TEST_F(CalcPipeline, SplitAssignment) {
  Text text = u" total = 3d6 + 1 = 2";
  Text name;
  SplitAssignment(text, name);
  EXPECT_EQ(name, u"total");
  EXPECT_EQ(text, u"3d6 + 1 = 2");
}

}  // namespace
}  // namespace zorvane
