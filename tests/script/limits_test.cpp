// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Inputs at and beyond the sizes the core is built for: each ends, within bounds, with the
// outcome the rules give.
#include <gtest/gtest.h>

#include <string>

#include "engine/calc.h"
#include "engine/dice.h"
#include "engine/functions.h"
#include "engine/settings.h"
#include "evaluate/evaluate.h"
#include "script/script.h"
#include "support/gtest_text.h"
#include "support/held_bytes.h"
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
    ScriptLines lines = SplitScriptText(FromAscii(script));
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

// A script line of many quoted parts is stopped by a break inside the line, and the run ends
// with the break; under BREAK OFF the line is worked through and the run goes on.
TEST_F(Limits, QuotedPartsStopAtABreak) {
  std::string parts;
  for (int i = 0; i < 100'000; ++i) parts += "\"ab\" ";
  const std::string line = "logoff\nresult = " + parts + "\n";
  const Text whole = Run(line);
  ASSERT_NE(whole, kBreakMarker);
  host.yields = 0;
  host.breakAtYield = 50;
  EXPECT_EQ(Run(line), kBreakMarker);
  EXPECT_LT(host.yields, 1000);
  host.yields = 0;
  EXPECT_EQ(Run("breakoff\n" + line), whole);
  EXPECT_GT(host.yields, 100'000);
}

TEST_F(Limits, WildOnADieOfOneSideEnds) { EXPECT_NE(Run("result = @wild(1d1)\n"), u""); }

// A dice function over n dice holds what its trace and its outcome need (a few bytes per die in
// each), and not a text per die: the bytes held grow per die by less than the bound, measured
// as the growth from n to 2n dice so that the fixed cost of a call drops out. The dice are
// few enough that the wild dice stay below the re-roll bound. (The limits hold no value per die:
// their total is the evaluator's, over a text it bounds.)
TEST_F(Limits, DiceFunctionsHoldAFewBytesPerDie) {
  const struct {
    const char* call;  // "%" stands for the dice
    double bytesPerDie;
  } cases[] = {
      {"@best(1,%)", 10},   {"@worst(2,%)", 10}, {"@bestlist(1,s)", 10},
      {"@cap(2,5,%)", 22},  {"@lcap(3,%)", 22},  {"@ucap(4,%)", 22},
      {"@wilddice(%)", 22}, {"@swwild(%)", 22},  {"@wild(%)", 2},
  };
  CurrentSettings().LongResults = 0;
  const auto peak = [&](const std::string& call, long dice) {
    const std::string term = std::to_string(dice) + "d6";
    Text line = FromAscii(call);
    if (const std::size_t p = line.find(u'%'); p != kNoPos) line.replace(p, 1, FromAscii(term));
    VariableTables tables;
    tables.ListNames = {u"s"};
    tables.ListItems = {{FromAscii("+" + term)}};
    Text results;
    const std::size_t bytes = testing::PeakBytesHeld([&] { ProcFunc(line, results, tables); });
    EXPECT_NE(line, kScriptErrorMarker) << call << ToUtf8(results);
    return static_cast<double>(bytes);
  };
  constexpr long kDice = 2'000;
  for (const auto& c : cases) {
    const double growth = (peak(c.call, 2 * kDice) - peak(c.call, kDice)) / kDice;
    EXPECT_LT(growth, c.bytesPerDie) << c.call;
  }
}

// Side-by-side calls on one line are replaced in one pass over the line: the bytes copied for
// twice the calls are about twice as many, where rebuilding the line at every call made them
// four times as many.
TEST_F(Limits, ManyCallsOnOneLineCopyTheLineOnce) {
  CurrentSettings().LongResults = 0;
  const auto copied = [](int calls) {
    Text line;
    for (int i = 0; i < calls; ++i) line += u"@best(1,1d6) + ";
    line += u"1";
    Text results;
    const std::size_t bytes = testing::BytesAllocated([&] { ProcFunc(line, results, {}); });
    EXPECT_EQ(line.size(), static_cast<std::size_t>(calls) * 3 + 2);  // '+4+' a call, then ' 1'
    return static_cast<double>(bytes);
  };
  EXPECT_LT(copied(2000) / copied(1000), 2.5);
}

// With the trace on, what a call holds stays within a small multiple of the trace it writes.
TEST_F(Limits, DiceFunctionsWithTheTraceHoldAFewTimesTheTrace) {
  CurrentSettings().LongResults = -1;
  for (const char* call : {"@best(1,4000d6)", "@cap(2,5,4000d6)", "@wilddice(4000d6)"}) {
    Text line = FromAscii(call), results;
    const std::size_t bytes =
        testing::PeakBytesHeld([&] { ProcFunc(line, results, VariableTables{}); });
    EXPECT_GT(results.size(), 16'000u) << call;
    const double traceBytes = sizeof(char16_t) * static_cast<double>(results.size());
    EXPECT_LT(static_cast<double>(bytes), 4.0 * traceBytes) << call;
  }
}

}  // namespace
}  // namespace zorvane
