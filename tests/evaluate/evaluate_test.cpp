// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "evaluate/evaluate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "evaluate/failure.h"
#include "evaluate/number.h"
#include "support/gtest_text.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

using testing::TestHost;

// The name becomes the suffix of the generated test's name, so it must be unique among the rows
// and hold only letters, digits and underscores.
struct Row {
  const char* name;
  const char* expression;
  double value;
};

class EvaluateValues : public ::testing::TestWithParam<Row> {};

TEST_P(EvaluateValues, GivesTheValueAndLeavesTheText) {
  TestHost host;
  Text text = FromAscii(GetParam().expression);
  // Evaluate writes its failure mark into the text it is given, so a copy taken beforehand is
  // needed to show that a success changes nothing.
  const Text before = text;
  EXPECT_DOUBLE_EQ(Evaluate(text), GetParam().value);
  EXPECT_EQ(text, before);
  EXPECT_TRUE(host.messages.empty());
}

// Several rows tell two readings apart by their value. 7MOD3*2 is (7 MOD 3)*2 = 2, where
// multiplying first would give 7 MOD 6 = 1. In 1=1>=0 the >= goes first and gives -1, and 1=-1 is
// 0. Integer division rounds its operands half to even before dividing: 7.5\2 is 8\2 = 4, and
// 2.5\1 is 2\1 = 2. 1/3 is carried on as .333333333333333, so times 3 it is 0.999999999999999. A
// group's value joins the digits beside it, so 2(3) reads as 23. True is -1, all bits set, which
// lets the bitwise & also join comparisons.
INSTANTIATE_TEST_SUITE_P(
    Rows, EvaluateValues,
    ::testing::Values(
        Row{"precedence", "1+2*3", 7}, Row{"subtract_left_to_right", "10-2-3", 5},
        Row{"divide_left_to_right", "100/10/2", 5}, Row{"group", "(1+2)*3", 9},
        Row{"power_left_to_right", "2^3^2", 64}, Row{"sign_belongs_to_operand", "-2^2", 4},
        Row{"power_before_minus", "0-2^2", -4}, Row{"negative_exponent", "2^-1", 0.5},
        Row{"int_divide", "7\\2", 3}, Row{"int_divide_negative", "-7\\2", -3},
        Row{"int_divide_rounds_half_even_up", "7.5\\2", 4},
        Row{"int_divide_rounds_half_even_down", "2.5\\1", 2}, Row{"int_divide_35", "3.5\\1", 4},
        Row{"mod_sign_of_left", "-7 MOD 3", -1}, Row{"mod_negative_divisor", "7 MOD -3", 1},
        Row{"mod_then_multiply", "7MOD3*2", 2}, Row{"multiply_then_mod", "2*7MOD3", 2},
        Row{"lower_case_mod_is_no_operator", "3mod2", 3},
        Row{"fifteen_digits", "1/3*3", 0.999999999999999}, Row{"carried_rounding", "0.1+0.2", 0.3},
        Row{"no_implied_multiplication", "2(3)", 23}, Row{"leading_plus", "+5", 5},
        Row{"plus_minus_fold", "5-+-3", 8}, Row{"minus_minus", "5--3", 8},
        Row{"negated_group", "-(-3)", 3}, Row{"greater", "3>2", -1},
        Row{"greater_equal", "2>=2", -1}, Row{"not_equal", "1<>1", 0},
        Row{"and_of_comparisons", "1=1&2=2", -1},
        Row{"two_char_comparison_binds_tighter", "1=1>=0", 0},
        Row{"comparisons_left_to_right", "9>8>7", 0}, Row{"bitwise_and", "6&3", 2},
        Row{"bitwise_or", "5|2", 7}, Row{"and_with_zero", "-1&0", 0},
        Row{"letters_end_a_number", "5abc", 5}, Row{"letters_alone", "abc", 0},
        Row{"whitespace_removed", " 1 +\t2\r\n", 3}, Row{"nested_groups", "((2+3)*(4-1))^2", 225},
        Row{"exponent_number", "1E+20", 1e20}, Row{"power_of_right_negative", "2*-3", -6}),
    [](const auto& row) { return std::string(row.param.name); });

// There is no value column because a failed evaluation returns 0 in every row.
struct FailureRow {
  const char* name;
  const char* expression;
  const char* message;  // "" for a silent failure
};

class EvaluateFailures : public ::testing::TestWithParam<FailureRow> {};

TEST_P(EvaluateFailures, MarksTheTextAndShowsTheMessage) {
  TestHost host;
  Text text = FromAscii(GetParam().expression);
  // A result of 0 does not prove a failure, since 1<>1 also gives 0. The mark checked next is what
  // tells the two apart.
  EXPECT_EQ(Evaluate(text), 0);
  // The mark goes in front of the text as it was passed in, with no half-evaluated groups left in
  // it.
  EXPECT_EQ(text, u"%" + FromAscii(GetParam().expression));
  const std::string message = GetParam().message;
  if (message.empty()) {
    EXPECT_TRUE(host.messages.empty());
  } else {
    // This has to be an ASSERT: the lines below index messages[0], which must not be reached when
    // the list is empty.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(ToUtf8(host.messages[0].text), message);
    EXPECT_EQ(host.messages[0].title, u"Zorvane");
  }
}

constexpr const char* kTooBig = "I'm sorry, but the result calculated is too big for me to handle.";
constexpr const char* kDivisionByZero =
    "I'm sorry, but the following error has occurred:\rDivision by zero\r\rIf performing a "
    "complex calculation, please simplify or use smaller numbers.";
constexpr const char* kInvalidPower =
    "I'm sorry, but the following error has occurred:\rInvalid procedure call or argument\r\r"
    "If performing a complex calculation, please simplify or use smaller numbers.";

// A divisor written as 0 fails silently, while 0.4 only becomes 0 when it is rounded for the
// integer division, and that shows the division message. 2147483648 is one more than the largest
// signed 32-bit number. In the last row the first group fails silently and ends the evaluation, so
// the message that the second group would show never appears.
INSTANTIATE_TEST_SUITE_P(
    Rows, EvaluateFailures,
    ::testing::Values(
        FailureRow{"divide_by_zero", "5/0", ""}, FailureRow{"int_divide_by_zero", "5\\0", ""},
        FailureRow{"mod_zero", "5 MOD 0", ""}, FailureRow{"empty", "", ""},
        FailureRow{"empty_group", "()", ""}, FailureRow{"leading_operator", "*5", ""},
        FailureRow{"trailing_operator", "5*", ""}, FailureRow{"trailing_plus", "1+", ""},
        FailureRow{"unclosed", "(2", ""}, FailureRow{"percent_in_group", "(5%)", ""},
        FailureRow{"close_before_open", ")(", ""}, FailureRow{"power_at_start", "^2", ""},
        FailureRow{"divisor_converts_to_zero", "5\\0.4", kDivisionByZero},
        FailureRow{"beyond_32_bits", "2147483648\\1", kTooBig},
        FailureRow{"beyond_double", "1E300*1E300", kTooBig},
        FailureRow{"number_beyond_double", "1E400+1", kTooBig},
        FailureRow{"no_real_power", "(-8)^(1/3)", kInvalidPower},
        FailureRow{"failure_inside_group_shown_once", "((5\\0.4)+1)", kDivisionByZero},
        FailureRow{"later_group_not_reached", "(5%)+(5\\0.4)", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// The sum itself is well formed, so only its length can make it fail. The loop stops at 32768
// characters, and the closing "1" makes 32769.
TEST(Evaluate, TooLongTextIsTooBig) {
  TestHost host;
  Text text;
  while (text.size() < 32767) text += u"1+";
  text += u"1";
  EXPECT_EQ(Evaluate(text), 0);
  EXPECT_EQ(text[0], u'%');
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(ToUtf8(host.messages[0].text), kTooBig);
}

TEST(Evaluate, LongSumJustBelowTheLimit) {
  TestHost host;
  Text text = u"1";
  while (text.size() + 2 <= 32000) text += u"+1";
  // The text has one more "1" than it has plus signs, so the sum is half of its length plus one:
  // 31999 characters hold 16000 ones.
  EXPECT_EQ(Evaluate(text), static_cast<double>((text.size() + 1) / 2));
  EXPECT_TRUE(host.messages.empty());
}

TEST(Evaluate, DeepNestingNeitherOverflowsNorFails) {
  TestHost host;
  // Two times 16000 parentheses and a short core make 32001 and 32005 characters, which stays
  // below the length at which a text is refused for its size. The outcome therefore depends on the
  // nesting alone.
  const std::size_t depth = 16000;
  Text text(depth, u'(');
  text += u"2";
  text += Text(depth, u')');
  EXPECT_EQ(Evaluate(text), 2);
  // Deep nesting that fails at the bottom fails as a whole, once.
  Text failing(depth, u'(');
  failing += u"5\\0.4";
  failing += Text(depth, u')');
  EXPECT_EQ(Evaluate(failing), 0);
  EXPECT_EQ(failing[0], u'%');
  // The failure passes out through all 16000 groups, and none of them may show the message again.
  EXPECT_EQ(host.messages.size(), 1u);
}

// A finished number is recognised by its length alone, before any group is evaluated.
// A text is finished only when one number takes all of it: "1E5+10" is as long as 100000, and
// "1E9(5\0.4)" as 1000000000, but neither is that number.
TEST(Evaluate, FinishedNumberTestNeedsTheWholeText) {
  TestHost host;
  Text sum = u"1E5+10";
  // Here 1E5 is only the first operand: 100000 + 10.
  EXPECT_EQ(Evaluate(sum), 100010);
  Text text = u"1E9(5\\0.4)";
  EXPECT_EQ(Evaluate(text), 0);
  EXPECT_EQ(text, u"%1E9(5\\0.4)");
  EXPECT_EQ(host.messages.size(), 1u);  // the division by a divisor that converts to 0
}

TEST(FoldSigns, FoldsPairsPassByPass) {
  // One call need not leave a single sign. 5-+-3 becomes 5--3, whose second minus is then the sign
  // of the operand, which is how the evaluator arrives at 8.
  const std::pair<const char*, const char*> rows[] = {
      {"5-+-3", "5--3"}, {"++--", "++"}, {"1+-2", "1-2"}, {"---", "-"}, {"a", "a"}, {"", ""}};
  for (auto [in, out] : rows) {
    Text t = FromAscii(in);
    FoldSigns(t);
    EXPECT_EQ(t, FromAscii(out)) << in;
  }
}

TEST(TextHelpers, ParenOccurrencesAndWhitespace) {
  // The match belongs to the parenthesis that opens the text, so the inner one closing at index 4
  // is passed over.
  EXPECT_EQ(FindClosingParen(u"(a(b)c)d"), 6u);
  EXPECT_EQ(FindClosingParen(u"((a)"), kNoPos);
  // Occurrences may overlap: "aa" is found in "aaa" at index 0 and again at index 1.
  EXPECT_EQ(CountOccurrences(u"aaa", u"aa"), 2);
  EXPECT_EQ(CountOccurrences(u"Aa", u"a"), 1);
  EXPECT_EQ(LastOccurrence(4, u"(a(b)c", u"("), 2u);
  // The start position is excluded. Index 2 holds a parenthesis itself, yet the search from 2
  // gives the one at 0.
  EXPECT_EQ(LastOccurrence(2, u"(a(b)c", u"("), 0u);
  EXPECT_EQ(LastOccurrence(kNoPos, u"abc", u"("), kNoPos);
  EXPECT_EQ(RemoveWhitespace(u" 1 +\t2\r\n3 "), u"1+23");
}

// A statement's arguments cut at their first comma; a comma at the end is a cut with nothing
// after it, which is not the same as no comma.
TEST(TextHelpers, SplitAtFirstCutsAtTheFirstSeparatorOnly) {
  // The found flag is needed because "a," and "a" split into the same two parts, "a" and an empty
  // text.
  struct SplitRow {
    TextView text, before, after;
    bool found;
  };
  const SplitRow rows[] = {
      {u"a, b", u"a", u" b", true}, {u"a,b,c", u"a", u"b,c", true}, {u",b", u"", u"b", true},
      {u"a,", u"a", u"", true},     {u"a", u"a", u"", false},       {u"", u"", u"", false},
  };
  for (const SplitRow& row : rows) {
    const TextSplit split = SplitAtFirst(row.text, u',');
    EXPECT_EQ(split.before, row.before) << ToUtf8(row.text);
    EXPECT_EQ(split.after, row.after) << ToUtf8(row.text);
    EXPECT_EQ(split.found, row.found) << ToUtf8(row.text);
  }
}

TEST(NumberText, CanonicalForms) {
  // Values are rounded to 15 significant digits before the form is chosen. 123456789012345 still
  // fits and stays plain, while 999999999999999.9 rounds up to 1E+15 and takes the exponent form.
  // Negative zero loses its sign.
  const std::pair<double, const char*> rows[] = {{0, "0"},
                                                 {-0.0, "0"},
                                                 {13, "13"},
                                                 {-2, "-2"},
                                                 {0.5, ".5"},
                                                 {-0.25, "-.25"},
                                                 {1e15, "1E+15"},
                                                 {1.5e20, "1.5E+20"},
                                                 {1e-5, "1E-05"},
                                                 {1e-4, ".0001"},
                                                 {123456789012345, "123456789012345"},
                                                 {0.1 + 0.2, ".3"},
                                                 {1.0 / 3, ".333333333333333"},
                                                 {-1e300, "-1E+300"},
                                                 {999999999999999.9, "1E+15"},
                                                 {2.5, "2.5"}};
  for (auto [value, text] : rows) EXPECT_EQ(ToUtf8(NumberText(value)), text) << value;
  // The blank stands where a negative number has its minus sign.
  EXPECT_EQ(NumberWithBlank(13), u" 13");
  EXPECT_EQ(NumberWithBlank(-2), u"-2");
  // Unlike NumberText, this form keeps the zero before the decimal point.
  EXPECT_EQ(TraceNumberText(-0.25), u"-0.25");
  EXPECT_EQ(TraceNumberText(0.5), u"0.5");
}

TEST(ReadNumber, LongestNumericPrefix) {
  // Whitespace is skipped even between digits, so " 1 2" is 12. D works as an exponent letter like
  // E, and an exponent letter without digits is dropped, so "2e" is 2. Text with no number at the
  // start gives 0 and is no error.
  const std::pair<const char*, double> rows[] = {
      {"", 0},
      {"abc", 0},
      {" 2", 2},
      {" 1 2", 12},
      {"1.5.3", 1.5},
      {"-.5x", -0.5},
      {"1E3", 1000},
      {"1d2", 100},
      {"2e", 2},
      {"+7", 7},
      {"1E-2", 0.01},
      {"\t3\n4", 34},
      {"3d6", 3e6},
      {"-", 0},
      {"12abc", 12},
      // more than 15 digits, or a far exponent: the slow path
      {"12345678901234567890", 1.2345678901234567e19},
      {"1.5E-300", 1.5e-300},
      {"1E-400", 0},
      {"-2.5D40", -2.5e40}};
  for (auto [text, value] : rows) EXPECT_DOUBLE_EQ(ReadNumber(FromAscii(text)), value) << text;
  // Only overflow throws; 1E-400 in the rows above underflows quietly to 0. The next line reaches
  // the same overflow with plain digits and no exponent.
  EXPECT_THROW(ReadNumber(u"1E400"), RunTimeError);
  EXPECT_THROW(ReadNumber(FromAscii("1" + std::string(400, '0'))), RunTimeError);
}

// The writers match the C library's "%.15G" and "%.7G" in the C locale (tests never set
// another), over magnitudes on both sides of every switch to exponent form.
TEST(NumberText, MatchesTheGeneralFormOfTheCLocale) {
  // 9.999999999999999 has 16 digits, so at 15 it carries into the next power of ten, which can
  // also change the form that is chosen.
  const double mantissas[] = {1,         1.5,         2.0 / 3,          9.999999999999999,
                              9.9999995, 1234567.891, 3.14159265358979, 0.1 + 0.2};
  char expected[64];
  for (int exponent = -8; exponent <= 20; ++exponent) {
    for (double m : mantissas) {
      for (double value : {m * std::pow(10.0, exponent), -m * std::pow(10.0, exponent)}) {
        std::snprintf(expected, sizeof expected, "%.15G", value);
        std::string canonical = expected;
        // NumberText drops the zero before the point, as in ".5" and "-.25", so the C library's
        // text is trimmed before comparing. GeneralNumberText keeps the zero and is compared
        // untrimmed.
        if (canonical.starts_with("0.")) canonical.erase(0, 1);
        if (canonical.starts_with("-0.")) canonical.erase(1, 1);
        EXPECT_EQ(ToUtf8(NumberText(value)), canonical) << value;
        std::snprintf(expected, sizeof expected, "%.7G", value);
        EXPECT_EQ(ToUtf8(GeneralNumberText(value, 7)), expected) << value;
      }
    }
  }
  EXPECT_EQ(GeneralNumberText(8.25f, 7), u"8.25");
  EXPECT_EQ(GeneralNumberText(0, 7), u"0");
}

}  // namespace
}  // namespace zorvane

namespace zorvane {
namespace {

// Sums of whole numbers, the texts script lines leave, give what the same sum gives as a group
// (which always goes through the operator levels): near the 1E15 bound, with leading zeros,
// blanks inside numbers and signs doubled.
TEST(Evaluate, SumsOfWholeNumbersAgreeWithTheLevels) {
  TestHost host;
  // The large entries lie around the bound: 999999999999999 is the last whole number below 1E15,
  // and two times 500000000000000 reaches it exactly.
  const char* numbers[] = {
      "0", "7", "05", "42", "1 2", "999999999999999", "500000000000000", "1000000000000000", "3\t"};
  const char* signs[] = {"+", "-", " + ", "- ", "--", "+-"};
  // The fixed seed makes a run repeatable, so a sum that fails comes up again.
  std::mt19937 random(5);
  for (int round = 0; round < 2000; ++round) {
    Text sum = FromAscii(numbers[random() % std::size(numbers)]);
    // This adds zero to four further terms, so a lone number is tested too.
    for (int n = static_cast<int>(random() % 5); n > 0; --n)
      sum += FromAscii(signs[random() % std::size(signs)]) +
             FromAscii(numbers[random() % std::size(numbers)]);
    Text text = sum, group = u"(" + sum + u")";
    const double value = Evaluate(text);
    // The comparison is exact on purpose: both ways must give the same double, not merely a close
    // one.
    EXPECT_EQ(value, Evaluate(group)) << ToUtf8(sum);
    EXPECT_EQ(text, sum) << ToUtf8(sum);
  }
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace zorvane
