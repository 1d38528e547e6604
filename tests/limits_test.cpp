// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Inputs at and beyond the sizes the core is built for: each ends, within bounds, with the
// outcome the rules give.
#include <gtest/gtest.h>

#include <string>

#include "engine/calc.h"
#include "engine/dice.h"
#include "engine/settings.h"
#include "evaluate/evaluate.h"
#include "script/script.h"
#include "support/gtest_text.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

const Text& kResultTooBig = kTooBigMessage;
const Text& kDieTooBig = kTooBigDieMessage;

// Every test starts in a fresh state (the test main gives each its own).
class Limits : public ::testing::Test {
 protected:
  // Splits, tokenizes and runs; returns the result, or the tokenizer's marker.
  Text Run(const std::string& script) {
    ScriptLines lines = SplitScriptText(T(script));
    Text result, log;
    TokenizeScript(lines, result);
    if (!result.empty()) return result;
    RunScript(lines, result, log);
    return result;
  }
  std::size_t CountMessages(const Text& text) const {
    std::size_t n = 0;
    for (const auto& m : host.messages) n += m.text == text;
    return n;
  }
  testing::TestHost host;
};

// "1+1+...+1" of the given length.
Text SumOfOnes(std::size_t length) {
  Text text = u"1";
  while (text.size() + 2 <= length) text += u"+1";
  if (text.size() < length) text.insert(0, 1, u'+');
  return text;
}

TEST_F(Limits, ExpressionLengthAtTheSixteenBitBound) {
  const struct {
    std::size_t length;
    bool tooBig;
  } cases[] = {{32766, false}, {32767, true}, {40000, true}};
  for (const auto& c : cases) {
    host.messages.clear();
    Text expression = SumOfOnes(c.length);
    ASSERT_EQ(expression.size(), c.length);
    const double value = Evaluate(expression);
    EXPECT_EQ(CountMessages(kResultTooBig), c.tooBig ? 1u : 0u) << c.length;
    EXPECT_EQ(value, c.tooBig ? 0.0 : static_cast<double>((c.length + 1) / 2)) << c.length;
  }
}

TEST_F(Limits, SixteenThousandNestedParenthesesEvaluate) {
  Text expression = Text(16000, u'(') + u"2" + Text(16000, u')');
  EXPECT_EQ(Evaluate(expression), 2.0);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(Limits, DieOfFourHundredDigitsShowsTheDieMessageOnce) {
  Text expression = u"1d" + Text(400, u'9');
  Text results;
  Calc(expression, results);
  EXPECT_EQ(expression, kCalcErrorMarker);
  EXPECT_EQ(CountMessages(kDieTooBig), 1u);
}

TEST_F(Limits, ScriptLinesAtTheSixteenBitBound) {
  // The table gets one blank line after the script's own lines.
  std::string fits;
  for (int i = 0; i < 32765; ++i) fits += "x = 1\n";
  const std::string tooLong = fits + "x = 1\nx = 1\n";
  fits += "result = 7\n";
  EXPECT_EQ(Run(fits), u"7");
  EXPECT_TRUE(host.messages.empty());
  EXPECT_NE(Run(tooLong), u"");
  EXPECT_FALSE(host.messages.empty());
}

// A list die type holds at most 32,767 values: rolling one of 40,000 is too big.
TEST_F(Limits, ListDieTypeOfFortyThousandItems) {
  std::string line = "define dL = 1";
  for (int i = 2; i <= 40000; ++i) line += "," + std::to_string(i);
  testing::Define(line);
  Text expression = u"1dL";
  Text results;
  Calc(expression, results);
  EXPECT_EQ(expression, kCalcErrorMarker);
  EXPECT_EQ(CountMessages(kDieTooBig), 1u);
}

// Each chained letter rolls the count of dice that the letters before it gave, so 24 letters
// would roll for hours: a break stops the roll inside its line, and the run ends with the break.
TEST_F(Limits, ChainedDiceLettersStopAtABreak) {
  CurrentSettings().LongResults = 0;
  host.breakAtYield = 50;
  EXPECT_EQ(Run("var x\nx = " + std::string(24, 'd') + "\nresult = 1"), kBreakMarker);
  EXPECT_LT(host.yields, 1000);
  // The break on the last line is not lost.
  host.yields = 0;
  EXPECT_EQ(Run("result = " + std::string(24, 'd')), kBreakMarker);
  EXPECT_LT(host.yields, 1000);
}

TEST_F(Limits, WildOnADieOfOneSideEnds) {
  EXPECT_NE(Run("result = @wild(1d1)\n"), u"");
}

}  // namespace
}  // namespace zorvane
