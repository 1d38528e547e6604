/*
 * Feeds single define lines to the parser and checks the two tables it fills, one for ranges and
 * one for value lists. The lines go in through Define, and the results are read back through
 * CurrentDieTables(), either field by field or as the text that DefinitionText makes of an entry.
 * The tests count on starting with empty tables. Within a test the lines build on each other, so a
 * later line may replace an entry or change the order of those before it.
 */
#include "engine/definitions.h"

#include <gtest/gtest.h>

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
  // The name matches the entry stored from F, so the line replaces it and the count stays at one;
  // 1 to -1 is stored as -1 to 1.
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
  // A single number is neither a list nor a range, and the next line lacks the equals sign.
  Define("define dX = 5");
  Define("define dX 1 to 6");
  Define("def");
  Define("");
  EXPECT_TRUE(ranges().empty());
  EXPECT_TRUE(lists().empty());
}

TEST_F(Definitions, NamesAndOddValues) {
  Define("define D10 = 0 to 9");
  // Both halves round to the even neighbour: 1.5 and 2.5 each become 2.
  Define("define dZ = 1.5 to 2.5");
  Define("define d% = 1, 2, tomato");  // "to" inside a word makes a range, 0 to 1
  Define("define = 1 to 3");           // an empty name becomes "d"
  ASSERT_EQ(ranges().size(), 4u);
  // Entries are looked up by their text, so this test does not depend on the table's order.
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
  // Exchanging dCC with dA gives this order; a stable sort by length would have left dA before dB.
  EXPECT_EQ(lists()[0].Name, u"dCC");
  EXPECT_EQ(lists()[1].Name, u"dB");
  EXPECT_EQ(lists()[2].Name, u"dA");
}

TEST_F(Definitions, LimitBeyond32BitsReachesTheCallerAndChangesNothing) {
  Text line = u"define dX = 1 to 3000000000";
  // 3000000000 is above 2147483647, the largest 32-bit limit.
  EXPECT_THROW(ParseDefineLine(line), RunTimeError);
  EXPECT_TRUE(ranges().empty());
}

}  // namespace
}  // namespace zorvane
