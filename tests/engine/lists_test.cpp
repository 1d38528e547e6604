// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "engine/lists.h"

#include <gtest/gtest.h>

#include "evaluate/failure.h"
#include "support/gtest_text.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

std::vector<Text> Pieces(std::initializer_list<const char*> pieces) {
  std::vector<Text> out;
  for (const char* p : pieces) out.push_back(FromAscii(p));
  return out;
}

TEST(SplitText, KeepsEmptyPiecesUntrimmed) {
  // Each delimiter ends a piece, so two "+" give three pieces, the first one empty because nothing
  // stands before the leading "+".
  EXPECT_EQ(SplitText(u"+4+2", u'+'), Pieces({"", "4", "2"}));
  EXPECT_EQ(SplitText(u",a,,b", u','), Pieces({"", "a", "", "b"}));
  EXPECT_EQ(SplitText(u"a", u','), Pieces({"a"}));
  EXPECT_EQ(SplitText(u"", u','), Pieces({""}));
  EXPECT_EQ(SplitText(u" 1, 2,", u','), Pieces({" 1", " 2", ""}));
}

TEST(Squish, KeepsNonEmptyPiecesAndFailsWhenNoneIsLeft) {
  auto pieces = SplitText(u"+4++2+", u'+');
  Squish(pieces);
  EXPECT_EQ(pieces, Pieces({"4", "2"}));
  // Splits into three empty pieces; with all of them dropped, Squish throws instead of leaving an
  // empty list.
  auto empty = SplitText(u"++", u'+');
  EXPECT_THROW(Squish(empty), RunTimeError);
}

TEST(SortByValue, SortsNumerically) {
  testing::TestHost host;
  // Compared as text, "10" would come before "9"; the repeated "9" must also survive the sort.
  auto pieces = Pieces({"10", "9", "-1", "9"});
  SortByValue(pieces);
  EXPECT_EQ(pieces, Pieces({"-1", "9", "9", "10"}));
  auto one = Pieces({"5"});
  SortByValue(one);
  EXPECT_EQ(one, Pieces({"5"}));
  auto many = Pieces({"3", "1", "4", "1", "5", "9", "2", "6", "5", "3", "5", "-8"});
  SortByValue(many);
  // Neighbours may be equal, since 1, 3 and 5 repeat, hence "less or equal".
  for (std::size_t i = 1; i < many.size(); ++i)
    EXPECT_LE(std::stod(ToUtf8(many[i - 1])), std::stod(ToUtf8(many[i])));
}

TEST(ParseFields, DelimitersParenthesesAndQuotes) {
  // Unlike SplitText, ParseFields trims the blanks around a piece.
  EXPECT_EQ(ParseFields(u"10, 20 ,30", u",", kPlain), Pieces({"10", "20", "30"}));
  EXPECT_EQ(ParseFields(u"", u",", kPlain), Pieces({""}));
  // Under kPlain a comma inside parentheses still splits; kParenthesesNest keeps the same text's
  // group whole.
  EXPECT_EQ(ParseFields(u"a(b,c),d", u",", kPlain), Pieces({"a(b", "c)", "d"}));
  EXPECT_EQ(ParseFields(u"a(b,c),d", u",", kParenthesesNest), Pieces({"a(b,c)", "d"}));
  EXPECT_EQ(ParseFields(u"\"x,y\",z", u",", kQuotesProtect), Pieces({"\"x,y\"", "z"}));
  // The delimiter argument is a set: either character alone ends a field.
  EXPECT_EQ(ParseFields(u"a;b,c", u",;", kPlain), Pieces({"a", "b", "c"}));
}

}  // namespace
}  // namespace zorvane
