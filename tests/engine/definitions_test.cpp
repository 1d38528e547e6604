// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "engine/definitions.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "evaluate/failure.h"
#include "support/gtest_text.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

using testing::Define;

class Definitions : public ::testing::Test {
 protected:
  const std::vector<zorvane::Define>& ranges() { return CurrentDieTables().ranges; }
  const std::vector<DefSeq>& lists() { return CurrentDieTables().lists; }
  testing::TestHost host;
};

TEST_F(Definitions, RangeGetsItsDAndSwappedLimits) {
  Define("define F = -1 to 1");
  ASSERT_EQ(ranges().size(), 1u);
  EXPECT_EQ(ranges()[0].Name, u"dF");
  EXPECT_EQ(ranges()[0].Lo, -1);
  EXPECT_EQ(ranges()[0].Hi, 1);
  Define("define dF = 1 to -1");
  ASSERT_EQ(ranges().size(), 1u);
  EXPECT_EQ(DefinitionText(ranges()[0]), u"dF = -1 to 1");
}

TEST_F(Definitions, RedefinitionIgnoresCaseAndTakesTheNewSpelling) {
  Define("define dF = -1 to 1");
  Define("define df = 0 to 2");
  ASSERT_EQ(ranges().size(), 1u);
  EXPECT_EQ(DefinitionText(ranges()[0]), u"df = 0 to 2");
}

TEST_F(Definitions, ListAndRangeOfOneNameLiveSideBySide) {
  Define("define d% = 10,20,30");
  Define("define d% = 5 to 6");
  ASSERT_EQ(lists().size(), 1u);
  ASSERT_EQ(ranges().size(), 1u);
  EXPECT_EQ(DefinitionText(lists()[0]), u"d% = 10,20,30");
  EXPECT_EQ(DefinitionText(ranges()[0]), u"d% = 5 to 6");
}

TEST_F(Definitions, LinesWithoutUsableValueChangeNothing) {
  Define("define dX = 5");
  Define("define dX 1 to 6");
  Define("def");
  Define("");
  EXPECT_TRUE(ranges().empty());
  EXPECT_TRUE(lists().empty());
}

TEST_F(Definitions, NamesAndOddValues) {
  Define("define D10 = 0 to 9");
  Define("define dZ = 1.5 to 2.5");
  Define("define d% = 1, 2, tomato");  // "to" inside a word makes a range, 0 to 1
  Define("define = 1 to 3");           // an empty name becomes "d"
  ASSERT_EQ(ranges().size(), 4u);
  std::vector<Text> texts;
  for (const auto& r : ranges()) texts.push_back(DefinitionText(r));
  EXPECT_NE(std::find(texts.begin(), texts.end(), Text(u"D10 = 0 to 9")), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), Text(u"dZ = 2 to 2")), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), Text(u"d% = 0 to 1")), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), Text(u"d = 1 to 3")), texts.end());
}

TEST_F(Definitions, LongestNameFirstWithTheExchangeOrder) {
  Define("define dF = 1 to 2");
  Define("define dFF = 1 to 2");
  Define("define dFFF = 1 to 2");
  ASSERT_EQ(ranges().size(), 3u);
  EXPECT_EQ(ranges()[0].Name, u"dFFF");
  EXPECT_EQ(ranges()[1].Name, u"dFF");
  EXPECT_EQ(ranges()[2].Name, u"dF");
  // Lengths 2, 2, 3 in this order: the third moves to the front, the first two end reversed.
  CurrentState().Reset();
  Define("define dA = 1, 2");
  Define("define dB = 1, 2");
  Define("define dCC = 1, 2");
  ASSERT_EQ(lists().size(), 3u);
  EXPECT_EQ(lists()[0].Name, u"dCC");
  EXPECT_EQ(lists()[1].Name, u"dB");
  EXPECT_EQ(lists()[2].Name, u"dA");
}

// The table after each definition against a plain transcription of the rules: a walk for the
// name, an append, and the full exchange sort. Names of few lengths, with repeats in other
// case and padded with spaces, so that equal lengths, replacements and trimming all occur.
TEST_F(Definitions, OrderMatchesTheFullExchangeSortAfterEveryDefinition) {
  std::mt19937 random(11);
  std::vector<zorvane::Define> expected;
  for (int step = 0; step < 400; ++step) {
    Text name = u"d";
    const int length = std::uniform_int_distribution<int>(0, 3)(random);
    for (int k = 0; k < length; ++k)
      name += u"aBc"[std::uniform_int_distribution<int>(0, 2)(random)];
    if (random() % 4 == 0) name += u"  ";
    Text value = FromAscii(std::to_string(step) + " to 1000");
    Text spelt = name;
    DefineRange(value, spelt);

    const zorvane::Define added{name, 1000 < step ? 1000 : step, 1000 < step ? step : 1000};
    auto same = std::find_if(expected.begin(), expected.end(),
                             [&](const zorvane::Define& e) { return EqualsNoCase(e.Name, name); });
    if (same != expected.end()) {
      *same = added;
    } else {
      expected.push_back(added);
    }
    for (std::size_t i = 0; i + 1 < expected.size(); ++i)
      for (std::size_t j = i + 1; j < expected.size(); ++j)
        if (Trim(expected[i].Name).size() < Trim(expected[j].Name).size())
          std::swap(expected[i], expected[j]);

    ASSERT_EQ(ranges().size(), expected.size()) << "step " << step;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(ranges()[i].Name, expected[i].Name) << "step " << step << ", entry " << i;
      ASSERT_EQ(ranges()[i].Lo, expected[i].Lo) << "step " << step << ", entry " << i;
    }
  }
}

TEST_F(Definitions, LimitBeyond32BitsReachesTheCallerAndChangesNothing) {
  Text line = u"define dX = 1 to 3000000000";
  EXPECT_THROW(ParseDefineLine(line), RunTimeError);
  EXPECT_TRUE(ranges().empty());
}

// Counts are 16-bit: a DEFINE of a new name on every pass of a loop stops at the table's
// bound instead of taking all memory; a definition of a name already there still replaces it.
TEST_F(Definitions, EachTableHoldsAt32767Types) {
  for (int i = 0; i < 32767; ++i) Define("define dq" + std::to_string(i) + " = 1 to 2");
  Define("define dq0 = 1 to 1");
  ASSERT_EQ(ranges().size(), 32767u);
  Text line = u"define dq32767 = 1 to 2";
  try {
    ParseDefineLine(line);
    ADD_FAILURE() << "the 32,768th die type was added";
  } catch (const RunTimeError& failure) {
    EXPECT_EQ(failure.kind, RunTimeError::Kind::Overflow);
  }
  EXPECT_EQ(ranges().size(), 32767u);
}

}  // namespace
}  // namespace zorvane
