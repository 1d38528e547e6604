// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "engine/functions.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "evaluate/failure.h"
#include "support/gtest_text.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

using testing::Define;
using testing::TestHost;

// One die as it is to come up: face `value` of a die with `sides` faces. For a range die type
// the face is the position of the value in the range (dF = -1 to 1: face 1 is -1).
struct Face {
  Face(int v, int s = 6) : value(v), sides(s) {}
  int value;
  int sides;
};

Text Repeat(const std::string& piece, int times) {
  Text out;
  for (int i = 0; i < times; ++i) out += FromAscii(piece);
  return out;
}

// LongResults off, no margin, die type dF = -1 to 1, the variable x = 2 and the list 'stats'
// holding '+1d6', '+1d8', '+1d10'.
class Functions : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentSettings().LongResults = 0;
    Define("define dF = -1 to 1");
    tables.TmpVal = {2};
    tables.VarNames = {u"x"};
    tables.ListNames = {u"stats"};
    tables.ListItems = {{u"+1d6", u"+1d8", u"+1d10"}};
  }

  void Queue(const std::vector<Face>& faces) {
    for (const Face& f : faces)
      host.uniforms.push_back((static_cast<float>(f.value) - 0.5f) / static_cast<float>(f.sides));
  }

  // ProcFunc on the line; returns the rewritten line.
  Text Run(const Text& line) {
    Text rewritten = line;
    ProcFunc(rewritten, results, tables);
    return rewritten;
  }
  Text Run(const std::string& line) { return Run(FromAscii(line)); }

  TestHost host;
  VariableTables tables;
  Text results;
};

struct OutcomeCase {
  const char* name;
  const char* line;
  std::vector<Face> faces;  // exactly the dice the call rolls, in rolling order
  const char* outcome;      // the rewritten line
  const char* trace;        // the results text
};

const OutcomeCase kOutcomes[] = {
    // Keeping single dice.
    {"best_highest_first", "@best(3,4d6)", {3, 5, 2, 6}, "+6+5+3", "Best(3,+3+5+2+6)=(+6+5+3)\r\n"},
    {"worst_lowest", "@worst(1,2d20)", {{14, 20}, {7, 20}}, "+7", "Worst(1,+14+7)=(+7)\r\n"},
    {"best_all_unsorted_when_few",
     "@best(5,3d6)",
     {4, 1, 6},
     "+4+1+6",
     "Best(5,+4+1+6)=(+4+1+6)\r\n"},
    {"best_number_competes", "@best(2,3d6+4)", {1, 2, 6}, "+6+4", "Best(2,+1+2+6+4)=(+6+4)\r\n"},
    {"worst_subtracted_die_negative",
     "10+@worst(1,1d6-1d4)",
     {2, {3, 4}},
     "10+-3",
     "Worst(1,+2-3)=(-3)\r\n"},
    {"best_count_rounds_half_even",
     "@best(2.5,3d6)",
     {1, 5, 3},
     "+5+3",
     "Best(2,+1+5+3)=(+5+3)\r\n"},
    {"best_count_zero_keeps_nothing", "x@best(0,2d6)y", {3, 4}, "xy", "Best(0,+3+4)=()\r\n"},
    {"worst_count_rounds_half_even",
     "@worst(3.5,5d6)",
     {5, 1, 6, 2, 3},
     "+1+2+3+5",
     "Worst(4,+5+1+6+2+3)=(+1+2+3+5)\r\n"},
    {"best_variable_without_dice", "@best(3,x)", {}, "+2", "Best(3,+2)=(+2)\r\n"},
    {"best_variable_count", "@best(x,3d6)", {1, 5, 3}, "+5+3", "Best(2,+1+5+3)=(+5+3)\r\n"},
    {"cap_both", "@cap(2,5,4d6)", {1, 6, 3, 2}, "+2+5+3+2", "Cap(2,5,+1+6+3+2)=(+2+5+3+2)\r\n"},
    {"cap_canonical_bounds", "@cap(0.50,05,2d6)", {1, 6}, "+1+5", "Cap(.5,5,+1+6)=(+1+5)\r\n"},
    {"cap_low_above_high_gives_high", "@cap(5,2,2d6)", {1, 6}, "+2+2", "Cap(5,2,+1+6)=(+2+2)\r\n"},
    {"lcap", "@lcap(3,2d6)", {1, 4}, "+3+4", "LCap(3,+1+4)=(+3+4)\r\n"},
    {"ucap", "@ucap(4,3d6)", {6, 2, 5}, "+4+2+4", "UCap(4,+6+2+5)=(+4+2+4)\r\n"},
    // Values of one number but of other texts come in the order the rules' sort leaves them.
    {"best_tie_of_texts_as_sorted", "@best(1,2d6+06)", {6, 3}, "+06", "Best(1,+6+3+06)=(+06)\r\n"},
    {"worst_tie_of_texts_as_sorted",
     "@worst(1,2d6+01+3)",
     {2, 1},
     "+01",
     "Worst(1,+2+1+01+3)=(+01)\r\n"},
    {"best_ties_among_many",
     "@best(2,6+06+6.0+6+5)",
     {},
     "+06+6",
     "Best(2,+6+06+6.0+6+5)=(+06+6)\r\n"},
    {"best_odd_text_not_kept",
     "@best(2,3d6+05)",
     {6, 5, 6},
     "+6+6",
     "Best(2,+6+5+6+05)=(+6+6)\r\n"},
    {"bestlist_items_joined",
     "@bestlist(2,stats)",
     {3, {7, 8}, {2, 10}},
     "+7+3",
     "Best(2,+3+7+2)=(+7+3)\r\n"},
    {"bestlist_name_trimmed_any_case",
     "@bestlist(1, STATS )",
     {3, {7, 8}, {2, 10}},
     "+7",
     "Best(1,+3+7+2)=(+7)\r\n"},
    {"bestlist_unknown_name_is_dice",
     "@bestlist(2,3d6)",
     {1, 5, 3},
     "+5+3",
     "Best(2,+1+5+3)=(+5+3)\r\n"},
    // Where the outcome goes, and which call goes first.
    {"blanks_around_call_vanish",
     "2 + @best(1,2d6) * 3",
     {3, 5},
     "2 ++5* 3",
     "Best(1,+3+5)=(+5)\r\n"},
    {"nested_call_first",
     "@best(1,@worst(2,3d6)+1d6)",
     {5, 2, 4, 6},
     "+6",
     "Worst(2,+5+2+4)=(+2+4)\r\nBest(1,+2+4+6)=(+6)\r\n"},
    {"calls_left_to_right",
     "@best(1,2d6)+@worst(1,2d6)",
     {3, 5, 4, 1},
     "+5++1",
     "Best(1,+3+5)=(+5)\r\nWorst(1,+4+1)=(+1)\r\n"},
    {"name_any_case_blank_before_paren", "@Best (1,2d6)", {2, 3}, "+3", "Best(1,+2+3)=(+3)\r\n"},
    {"wild_and_wilddice_apart",
     "@wild(1d6)+@wilddice(1d6)",
     {2, 3},
     "+2++3",
     "Wild(1d6)=(+2)\r\nWildDice(1d6)=(+3)\r\n"},
    // Limiting the total.
    {"limit_high", "@limit(5,10,3d6)", {6, 5, 3}, "10", "Limit(5, 10, 14)=10\r\n"},
    {"llimit_real_limit", "@llimit(2.5,1d6)", {1}, "2.5", "LLimit(2.5, 1)=2.5\r\n"},
    {"ulimit", "@ulimit(4,2d6)+1", {6, 5}, "4+1", "ULimit(4, 11)=4\r\n"},
    {"limit_within", "@limit(2,12,2d6)", {3, 4}, "7", "Limit(2, 12, 7)=7\r\n"},
    // Wild dice.
    {"wild_again_on_maximum", "@wild(1d6)", {6, 6, 2}, "+6+6+2", "Wild(1d6)=(+6+6+2)\r\n"},
    {"wild_totals", "10+@wild(2d6)", {6, 6, 6, 6, 2, 3}, "10++12+12+5", "Wild(2d6)=(+12+12+5)\r\n"},
    {"wild_subtracted_counts_minimum",
     "@wild(2d6-1d4)",
     {6, 6, {1, 4}, 3, 4, {2, 4}},
     "+11+5",
     "Wild(2d6-1d4)=(+11+5)\r\n"},
    {"wild_mod_is_no_dice", "@wild(1d6 MOD 4)", {6, 3}, "+2+3", "Wild(1d6 MOD 4)=(+2+3)\r\n"},
    {"wild_bare_d_expanded", "@wild(d)", {5}, "+5", "Wild(d6)=(+5)\r\n"},
    {"swwild_maximum_explodes",
     "@swwild(3d6)",
     {4, 2, 6, 6, 3},
     "+4+2+6+6+3",
     "SWWild(3d6)=(+4+2+6+6+3)\r\n"},
    {"swwild_minimum_zeroes_highest",
     "@swwild(3d6)",
     {5, 4, 1},
     "+0+4+0",
     "SWWild(3d6)=(+0+4+0)\r\n"},
    {"swwild_minimum_last_of_equals",
     "@swwild(3d6)",
     {5, 5, 1},
     "+5+0+0",
     "SWWild(3d6)=(+5+0+0)\r\n"},
    {"swwild_single_die_minimum", "@swwild(1d6)", {1}, "0+0", "SWWild(1d6)=(0+0)\r\n"},
    {"swwild_first_term_only", "@swwild(2d6+2)", {3, 4}, "+3+4", "SWWild(2d6+2)=(+3+4)\r\n"},
    {"swwild_die_type",
     "@swwild(1dF)",
     {{3, 3}, {3, 3}, {2, 3}},
     "+1+1+0",
     "SWWild(1dF)=(+1+1+0)\r\n"},
    {"wilddice_each_die", "@wilddice(2d6)", {6, 3, 2}, "+6+2+3", "WildDice(2d6)=(+6+2+3)\r\n"},
    {"wilddice_chain", "@wilddice(1d6)", {6, 6, 1}, "+6+6+1", "WildDice(1d6)=(+6+6+1)\r\n"},
    {"wilddice_die_type",
     "@wilddice(2dF)",
     {{3, 3}, {1, 3}, {2, 3}},
     "+1+0+-1",
     "WildDice(2dF)=(+1+0+-1)\r\n"},
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.line; }

class FunctionOutcomes : public Functions, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(FunctionOutcomes, ReplaceCallsAndTrace) {
  const OutcomeCase& c = GetParam();
  Queue(c.faces);
  EXPECT_EQ(Run(c.line), FromAscii(c.outcome));
  EXPECT_EQ(results, FromAscii(c.trace));
  EXPECT_TRUE(host.uniforms.empty()) << "fewer dice rolled than queued";
  EXPECT_EQ(host.exhausted, 0) << "more dice rolled than queued";
  EXPECT_TRUE(host.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionOutcomes, ::testing::ValuesIn(kOutcomes),
                         [](const auto& row) { return std::string(row.param.name); });

// With LongResults on the dice's own lines come first, and the functions' lines (and the wild
// functions' dice lines) carry the margin.
struct LongCase {
  const char* name;
  const char* line;
  std::vector<Face> faces;
  const char* trace;
};

const LongCase kLongTraces[] = {
    {"best", "@best(3,4d6)", {3, 5, 2, 6}, "4d6= +3+5+2+6= 16\r\n  Best(3,+3+5+2+6)=(+6+5+3)\r\n"},
    {"limit_closes_calc_line",
     "@limit(5,10,3d6)",
     {6, 5, 3},
     "3d6= +6+5+3= 14\r\nCalc: +6+5+3= 14\r\n  Limit(5, 10, 14)=10\r\n"},
    {"wild_every_roll", "@wild(1d6)", {6, 2}, "1d6= +6= 6\r\n1d6= +2= 2\r\n  Wild(1d6)=(+6+2)\r\n"},
    {"swwild_rerolls_untraced",
     "@swwild(2d6)",
     {3, 6, 4},
     "  2d6= +3+6= 9\r\n  SWWild(2d6)=(+3+6+4)\r\n"},
    {"wilddice_rerolls_untraced",
     "@wilddice(1d6)",
     {6, 2},
     "  1d6= +6= 6\r\n  WildDice(1d6)=(+6+2)\r\n"},
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.line; }

class FunctionLongTraces : public Functions, public ::testing::WithParamInterface<LongCase> {};

TEST_P(FunctionLongTraces, DiceLinesThenMarginedLine) {
  const LongCase& c = GetParam();
  CurrentSettings().LongResults = -1;
  ScriptMargin().width = 2;
  Queue(c.faces);
  Run(c.line);
  EXPECT_EQ(results, FromAscii(c.trace));
  EXPECT_TRUE(host.uniforms.empty());
  EXPECT_EQ(host.exhausted, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionLongTraces, ::testing::ValuesIn(kLongTraces),
                         [](const auto& row) { return std::string(row.param.name); });

struct ErrorCase {
  const char* name;
  const char* line;
  const char* message;
};

const ErrorCase kErrors[] = {
    {"unknown_function", "@foo(1)", "Error: function not found in line:\r\n@foo(1)"},
    {"no_paren", "2+@best 3", "Error: @ found without ( in line:\r\n2+@best 3"},
    {"stops_at_first_failure", "@foo(1)+@best(1,2d6)",
     "Error: function not found in line:\r\n@foo(1)+@best(1,2d6)"},
    {"missing_comma", "@best(3 4d6)", "Error: missing comma\r\n@BEST(num, dieroll)"},
    {"cap_needs_two_commas", "@cap(1,4d6)",
     "Error: missing comma\r\n@CAP(low capval, high capval, dieroll)"},
    {"limit_needs_exactly_two_commas", "@limit(1,2,3,4d6)",
     "Error: missing comma\r\n@LIMIT(lower limit, upper limit, dieroll)"},
    {"wild_without_dice", "@wild(12)",
     "Error: you must roll dice to do wild dice\r\n@WILD(dieroll)"},
    {"swwild_mod_is_no_dice", "@swwild(7 MOD 4)",
     "Error: you must roll dice to do wild dice\r\n@SWWILD(dieroll)"},
    {"wilddice_empty", "@wilddice()",
     "Error: you must roll dice to do wild dice\r\n@WILDDICE(dieroll)"},
    {"unclosed_call", "@best(1,2d6",
     "Error: Invalid procedure call or argument\r\n@BEST(num, dieroll)"},
    {"count_beyond_16_bits", "@best(40000,2d6)", "Error: Overflow\r\n@BEST(num, dieroll)"},
    {"no_value", "@ucap(1, )", "Error: Subscript out of range\r\n@UCAP(capval, dieroll)"},
    {"limit_overflow", "@llimit(1e999,1d6)", "Error: Overflow\r\n@LLIMIT(lower limit, dieroll)"},
    {"list_index_overflow", "@best(1,stats(40000))", "Error: Overflow\r\n@BEST(num, dieroll)"},
    {"list_reference_takes_comma", "@cap(stats(1,2),3d6)",
     "Error: Subscript out of range\r\n@CAP(low capval, high capval, dieroll)"},
    {"nested_failure_reported_by_outer", "@best(2,@foo(1))",
     "Error: missing comma\r\n@BEST(num, dieroll)"},
    {"nested_failure_in_wild", "@wild(@foo(1))",
     "Error: you must roll dice to do wild dice\r\n@WILD(dieroll)"},
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.line; }

class FunctionErrors : public Functions, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(FunctionErrors, MarkLineAndReplaceResults) {
  const ErrorCase& c = GetParam();
  results = u"earlier trace\r\n";
  EXPECT_EQ(Run(c.line), kScriptErrorMarker);
  EXPECT_EQ(results, FromAscii(c.message));
  EXPECT_EQ(host.exhausted, 0) << "no die is rolled before these failures";
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionErrors, ::testing::ValuesIn(kErrors),
                         [](const auto& row) { return std::string(row.param.name); });

// Dice that can only show their maximum stop exploding after 1000 re-rolls and say so.
struct EndlessCase {
  const char* name;
  const char* line;
  Text outcome;
  Text trace;  // the function's own line
  int stops;   // stopped lines after it
  long dice;   // dice rolled in all
};

TEST_F(Functions, EndlessWildRollsStopAtTheBound) {
  Define("define dZ = 2 to 2");
  const Text die = u"1" + Repeat("+1", 1000);
  const EndlessCase cases[] = {
      {"wild", "@wild(1d1)", Repeat("+1", 1001), u"Wild(1d1)=(" + Repeat("+1", 1001) + u")", 1,
       1001},
      {"wild_die_type", "@wild(2dZ)", Repeat("+4", 1001),
       u"Wild(2dZ)=(" + Repeat("+4", 1001) + u")", 1, 2002},
      {"swwild", "@swwild(2d1)", u"+1+1" + Repeat("+1", 1000),
       u"SWWild(2d1)=(+1+1" + Repeat("+1", 1000) + u")", 1, 1002},
      // The first die takes the line's whole bound; the others stop at once.
      {"wilddice_per_die", "@wilddice(3d1)", u"+" + die + u"+1+1",
       u"WildDice(3d1)=(+" + die + u"+1+1)", 3, 1003},
  };
  for (const EndlessCase& c : cases) {
    SCOPED_TRACE(c.name);
    results.clear();
    host.exhausted = 0;
    EXPECT_EQ(Run(c.line), c.outcome);
    EXPECT_EQ(results,
              c.trace + u"\r\n" + Repeat("Wild dice stopped after 1000 re-rolls\r\n", c.stops));
    EXPECT_EQ(host.exhausted, c.dice);
  }
}

// The bound holds for a whole line: nested calls and calls beside them share it, so that an
// outer call does not roll an inner call's long outcome again a thousand times over.
TEST_F(Functions, OneLineSharesTheRerollBound) {
  const struct {
    const char* name;
    const char* line;
    Text outcome;
    int stops;  // "stopped" lines in the trace
    long dice;  // dice rolled in all
  } cases[] = {
      {"nested", "@wild(1d1+@wild(1d1))", u"+1002", 2, 1002},
      {"nested_in_wilddice", "@wilddice(2d1+@wild(1d1))", u"+1+1", 3, 1003},
      {"side_by_side", "@wild(1d1)+@swwild(1d1)", Repeat("+1", 1001) + u"++1", 2, 1002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    results.clear();
    host.exhausted = 0;
    EXPECT_EQ(Run(c.line), c.outcome);
    std::size_t stops = 0;
    for (std::size_t at = 0; (at = results.find(u"Wild dice stopped", at)) != Text::npos; ++at)
      ++stops;
    EXPECT_EQ(stops, static_cast<std::size_t>(c.stops));
    EXPECT_EQ(host.exhausted, c.dice);
  }
}

// A die type name with a later "d" is one die type in a function's arguments too.
TEST_F(Functions, DieTypeNamesWithALaterD) {
  Define("define dFudge = -1 to 1");
  host.RangeValues(-1, 1, {0, 1, -1});
  EXPECT_EQ(Run("@best(2,3dFudge)"), u"+1+0");
  EXPECT_EQ(results, u"Best(2,+0+1-1)=(+1+0)\r\n");
  EXPECT_TRUE(host.uniforms.empty());
}

// With a highest face of 0 the empty entry in front of the first die is no top roll.
TEST_F(Functions, WildDiceWithATopOfZero) {
  Define("define dN = -3 to 0");
  host.RangeValues(-3, 0, {-1});
  EXPECT_EQ(Run("@wilddice(1dN)"), u"+-1");
  EXPECT_EQ(results, u"WildDice(1dN)=(+-1)\r\n");
  results.clear();
  host.RangeValues(-3, 0, {0, -2, 0, -3});  // the first die explodes twice: 0, 0, -3
  EXPECT_EQ(Run("@wilddice(2dN)"), u"+0+0+-3+-2");
  EXPECT_EQ(host.exhausted, 0);
  EXPECT_TRUE(host.uniforms.empty());
}

TEST_F(Functions, BoundedNesting) {
  // 150 deep, within the bound, nested calls still work.
  Queue({4});
  const Text within = Repeat("@best(1,", 150) + u"1d6" + Repeat(")", 150);
  EXPECT_EQ(Run(within), u"+4");
  EXPECT_EQ(results, Repeat("Best(1,+4)=(+4)\r\n", 150));

  // Beyond it the outermost call fails, whatever the nested functions are.
  const struct {
    Text line;
    Text message;
  } deep[] = {
      {Repeat("@best(1,", 3000) + u"1d6" + Repeat(")", 3000),
       u"Error: Out of stack space\r\n@BEST(num, dieroll)"},
      {Repeat("@wild(", 300) + u"1d6" + Repeat(")", 300),
       u"Error: Out of stack space\r\n@WILD(dieroll)"},
      {u"@cap(1,6," + Repeat("@limit(1,6,", 250) + u"1d6" + Repeat(")", 251),
       u"Error: Out of stack space\r\n@CAP(low capval, high capval, dieroll)"},
  };
  for (const auto& d : deep) {
    EXPECT_EQ(Run(d.line), kScriptErrorMarker);
    EXPECT_EQ(results, d.message);
  }
  EXPECT_EQ(host.exhausted, 0);

  // And the depth is counted afresh for the next line.
  Queue({2, 5});
  EXPECT_EQ(Run(std::string("@best(1,2d6)")), u"+5");
}

TEST_F(Functions, CallsThatComeBackEndTheLine) {
  // The list's item is the call itself, so every outcome brings the call back.
  tables.ListNames = {u"loop"};
  tables.ListItems = {{u"@bestlist(1,loop)"}};
  EXPECT_EQ(Run(std::string("@bestlist(1,loop)")), kScriptErrorMarker);
  EXPECT_TRUE(results.starts_with(u"Error: too many function calls in line:\r\n+++"));
  EXPECT_TRUE(results.ends_with(u"@bestlist(1,loop)"));
}

// A big list's dice are rolled in one pass, and a break stops them inside the line: once it
// has come, the rest of the 20,000 terms are not rolled.
TEST_F(Functions, BestListOverABigListStopsAtABreak) {
  tables.ListNames = {u"big"};
  tables.ListItems = {ItemList(20'000, u"+1d6")};
  // Finding the terms' bare "d"s (20,000 yields) comes first; the break comes there.
  host.breakAtYield = 100;
  Run(std::string("@bestlist(3,big)"));
  EXPECT_TRUE(RunFlags().rollCut);
  EXPECT_LT(host.exhausted, 100) << "dice rolled after the break";
  RunFlags() = ScriptFlags{};
}

struct BreakOutCase {
  const char* line;
  const char* name;
  const char* left;
  const char* args;
  const char* right;
};

TEST(BreakOutArgs, SplitsAroundTheFirstCall) {
  const BreakOutCase cases[] = {
      {"x + @best ( 3,4d6 ) * 2", "@best", "x +", "3,4d6", "* 2"},
      {"@BEST(1,(2d6))+1", "@best", "", "1,(2d6)", "+1"},
      {"@wild(1d6)+@wilddice(2d6)", "@wilddice", "@wild(1d6)+", "2d6", ""},
  };
  for (const BreakOutCase& c : cases) {
    SCOPED_TRACE(c.line);
    Text left, args, right;
    BreakOutArgs(FromAscii(c.line), FromAscii(c.name), left, args, right);
    EXPECT_EQ(left, FromAscii(c.left));
    EXPECT_EQ(args, FromAscii(c.args));
    EXPECT_EQ(right, FromAscii(c.right));
  }
}

TEST(BreakOutArgs, FailsWithoutAClosedCall) {
  const struct {
    const char* line;
    const char* name;
  } cases[] = {
      {"@best(1,(2d6)", "@best"},   // no closing parenthesis
      {"@wilddice(2d6)", "@wild"},  // the name is not followed by "("
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Text left, args, right;
    EXPECT_THROW(BreakOutArgs(FromAscii(c.line), FromAscii(c.name), left, args, right),
                 RunTimeError);
  }
}

}  // namespace
}  // namespace zorvane
