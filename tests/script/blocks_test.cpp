// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// IF, FOR, SELECT and their companions, run one statement at a time on a hand-built line table.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "engine/functions.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/failure.h"
#include "script/run_state.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

Text L(StatementCode code, std::string_view text = "") { return Text(1, code) + FromAscii(text); }

// Names a table row's test after the row's `name`.
struct RowName {
  // Works for any row type with a `name` member. GoogleTest accepts letters, digits and
  // underscores in these names and needs them unique within a suite, so the rows are named
  // "RangeLow" and not "range low".
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

class Blocks : public ::testing::Test {
 protected:
  // Names and values are parallel vectors, so both must grow together. The order of calls fixes a
  // variable's slot: the first one declared gets 0, the next 1.
  void Declare(std::string_view name, double value) {
    state.tables.VarNames.push_back(FromAscii(name));
    state.tables.TmpVal.push_back(value);
  }
  double Value(std::string_view name) const {
    for (std::size_t i = 0; i < state.tables.VarNames.size(); ++i)
      if (state.tables.VarNames[i] == FromAscii(name)) return state.tables.TmpVal[i];
    // Records a failure without ending the test, so the 0 returned after it is a filler and not a
    // value that was found.
    ADD_FAILURE() << "no variable " << name;
    return 0;
  }
  // Puts another table under the same state. The forward scans keep what they found for the
  // whole run, as a run's table never changes, so they start again here as in a new run.
  void NewTable(ScriptLines table) {
    lines = std::move(table);
    state.ifEnds.clear();
    state.forExits.clear();
    state.caseSkips.clear();
    state.selectExits.clear();
  }
  // Runs `statement` as line `at` with this statement text.
  void Exec(Statement statement, std::int32_t at, std::string_view text = "") {
    // The handler is chosen by the caller and not looked up in the table, so `at` has to name the
    // line that holds the matching statement code.
    state.index = at;
    state.tmpLine = FromAscii(text);
    statement(state);
  }

  testing::TestHost host;
  ScriptLines lines;
  Text result;
  Text log;
  // Built last because it is bound to the three members above. Tests assign `lines` afterwards and
  // read `result` and `log` directly, which works because the state uses these same objects.
  RunState state{lines, result, log};
};

// --- IF ---

struct IfCase {
  const char* name;
  const char* condition;
  bool skips;
  // Trace text without the margin and the closing line break, which the test adds.
  const char* trace;
};

class IfConditions : public Blocks, public ::testing::WithParamInterface<IfCase> {};

TEST_P(IfConditions, OnlyMinusOneRunsTheBlock) {
  const IfCase& c = GetParam();
  // 1 if / 2 body / 3 if / 4 endif / 5 endif / 6 end: a skip lands just before line 5.
  lines = {L(kIf), L(kUnrecognised, "x = 1"), L(kIf), L(kEndIf), L(kEndIf), L(kEnd)};
  Declare("x", 3);
  // Queues a 5 for a six-sided die. The dice row is the one that rolls it; in the other rows it
  // stays unused.
  host.Faces(6, {5});
  ScriptMargin().width = 2;
  Exec(StatementIf, 1, c.condition);
  EXPECT_EQ(state.skip, c.skips);
  EXPECT_EQ(state.index, c.skips ? 4 : 1);
  EXPECT_EQ(log, u"  " + FromAscii(c.trace) + u"\r\n");
}

// A true comparison calculates to -1, as the dice row's "5>3=-1" shows. A plain 1 is therefore not
// true, and its block is skipped.
INSTANTIATE_TEST_SUITE_P(
    Blocks, IfConditions,
    ::testing::Values(IfCase{"True", "2>1", false, "If : 2>1: True"},
                      IfCase{"False", "3<2", true, "If : 3<2: False"},
                      IfCase{"OneIsNotTrue", "1", true, "If : 1= 1"},
                      IfCase{"VariablesSubstituted", "x > 2", false, "If : 3 > 2: True"},
                      // The dice term's roll comes first: the trace is kept as Calc wrote it.
                      IfCase{"DiceTraceUnchanged", "1d6>3", false, "1d6= +5= 5\r\nCalc: 5>3=-1"}),
    RowName());

TEST_F(Blocks, IfWithoutEndIfSkipsNothingAndLogOffWritesNoTrace) {
  CurrentSettings().LongResults = 0;
  lines = {L(kUnrecognised), L(kIf), L(kUnrecognised, "x = 1"), L(kEnd)};
  Exec(StatementIf, 2, "0");
  // The flag is set even though no ENDIF was found to move the index to, so the two have to be
  // checked separately.
  EXPECT_TRUE(state.skip);
  EXPECT_EQ(state.index, 2);
  EXPECT_EQ(log, u"");
}

// --- FOR and NEXT ---

struct ForCase {
  const char* name;
  const char* text;
  int start;
  int end;
  int step;
};

class ForRanges : public Blocks, public ::testing::WithParamInterface<ForCase> {};

TEST_P(ForRanges, PushesTheRecordAndSetsTheCounter) {
  const ForCase& c = GetParam();
  lines = {L(kUnrecognised), L(kUnrecognised), L(kFor), L(kNext), L(kEnd)};
  // Declared ahead of "i" so that the counter's slot is 1 and a slot left at 0 would be noticed.
  // The 99 is no row's start value, which proves that FOR overwrites the counter.
  Declare("n", 5);
  Declare("i", 99);
  Exec(StatementFor, 3, c.text);
  // An ASSERT, because back() on an empty stack is undefined.
  ASSERT_EQ(state.forStack.size(), 1u);
  const ForRecord& r = state.forStack.back();
  EXPECT_EQ(r.line, 3);
  // The counter's name is kept in lower case: the row that writes "I = 1 TO 10" also expects "i".
  EXPECT_EQ(r.counter, u"i");
  EXPECT_EQ(r.slot, 1u);
  EXPECT_EQ(r.end, c.end);
  EXPECT_EQ(r.step, c.step);
  // The direction follows the sign of the step, not the order of the ends: "5 to 1 step 0" counts
  // as up.
  EXPECT_EQ(r.up, c.step >= 0);
  EXPECT_EQ(Value("i"), c.start);
  EXPECT_EQ(log, u"");  // the range's evaluations are not traced
}

// Without STEP the step is 1 when the end is above the start, otherwise -1, equal ends included.
// With n = 5, "n to n*2 step n-4" becomes 5, 10 and 1.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ForRanges,
    ::testing::Values(ForCase{"Up", "i = 1 to 3", 1, 3, 1},
                      ForCase{"DownWithoutStep", "i = 3 to 1", 3, 1, -1},
                      ForCase{"EqualEndsCountDown", "i = 1 to 1", 1, 1, -1},
                      ForCase{"StepAnyCase", "I = 1 TO 10 Step 3", 1, 10, 3},
                      ForCase{"EndRoundsHalfToEven", "i = 1 to 2.5", 1, 2, 1},
                      ForCase{"VariablesInTheRange", "i = n to n*2 step n-4", 5, 10, 1},
                      ForCase{"NegativeStepGoesDown", "i = 1 to 3 step -1", 1, 3, -1},
                      ForCase{"ZeroStepCountsUp", "i = 5 to 1 step 0", 5, 1, 0}),
    RowName());

struct LoopCase {
  const char* name;
  const char* text;
  // The counter's value at each pass of the body; `after` is what NEXT leaves in it once the loop
  // is done.
  std::vector<double> passes;
  double after;
};

class ForLoops : public Blocks, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(ForLoops, NextRepeatsUntilTheEndIsPassed) {
  const LoopCase& c = GetParam();
  // 1 for / 2 body / 3 next / 4 end
  lines = {L(kFor), L(kUnrecognised), L(kNext), L(kEnd)};
  Declare("i", 0);
  Exec(StatementFor, 1, c.text);
  std::vector<double> passes;
  // The bound turns a loop that never ends into a failed comparison instead of a hang.
  for (int guard = 0; guard < 100; ++guard) {
    passes.push_back(Value("i"));
    Exec(StatementNext, 3);
    if (state.index != 1) break;
  }
  EXPECT_EQ(passes, c.passes);
  EXPECT_EQ(Value("i"), c.after);
  EXPECT_TRUE(state.forStack.empty());
  EXPECT_EQ(state.index, 3);  // execution goes on after the NEXT
}

// The end is tested after the step, so the body runs at least once. "1 to 10 step 3" goes 1, 4, 7,
// 10, then 13 is past 10. "1 to 3 step -1" drops to 0, already past 3 when counting down.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ForLoops,
    ::testing::Values(LoopCase{"Up", "i = 1 to 3", {1, 2, 3}, 4},
                      LoopCase{"Down", "i = 3 to 1", {3, 2, 1}, 0},
                      LoopCase{"Once", "i = 1 to 1", {1}, 0},
                      LoopCase{"Step", "i = 1 to 10 step 3", {1, 4, 7, 10}, 13},
                      LoopCase{"WrongWayStepOnePass", "i = 1 to 3 step -1", {1}, 0}),
    RowName());

TEST_F(Blocks, NextFindsTheCounterAfterLaterDeclarations) {
  lines = {L(kFor), L(kVar, "j"), L(kNext), L(kEnd)};
  Declare("i", 0);
  Exec(StatementFor, 1, "i = 1 to 2");
  Declare("j", 0);  // appended: the counter keeps its slot
  Exec(StatementNext, 3);
  EXPECT_EQ(Value("i"), 2);
  EXPECT_EQ(Value("j"), 0);
  // The counter is now 2, which equals the end but has not passed it, so the loop goes round
  // again.
  EXPECT_EQ(state.index, 1);
}

struct ForFailure {
  const char* name;
  const char* text;
  const char* message;
};

class ForFailures : public Blocks, public ::testing::WithParamInterface<ForFailure> {};

TEST_P(ForFailures, StopTheRunWithTheMessageInTheResult) {
  const ForFailure& c = GetParam();
  lines = {L(kFor), L(kNext), L(kEnd)};
  Declare("i", 0);
  Exec(StatementFor, 1, c.text);
  // These failures do not throw: the marker replaces the statement text, and the message with its
  // syntax line goes to the result.
  EXPECT_EQ(state.tmpLine, kScriptErrorMarker);
  EXPECT_EQ(result, FromAscii(c.message) + u"\r\nFOR var = x TO y STEP stepval");
  EXPECT_TRUE(state.forStack.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ForFailures,
    ::testing::Values(ForFailure{"Undeclared", "Count = 1 to 3",
                                 "Error: FOR counter variable count not created (use VAR)"},
                      ForFailure{"MissingTo", "i = 1 til 3", "Error: Missing TO in FOR loop"}),
    RowName());

TEST_F(Blocks, ForWithoutEqualsOrBeyond32BitsIsARunTimeFailure) {
  lines = {L(kFor), L(kNext), L(kEnd)};
  Declare("i", 0);
  // One text without an equals sign, then a start and a step above 2147483647.
  for (const char* text : {"i 1 to 3", "i = 1e10 to 3", "i = 1 to 3 step 3e9"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Exec(StatementFor, 1, text), RunTimeError);
    EXPECT_TRUE(state.forStack.empty());
  }
}

TEST_F(Blocks, NextWithoutForStopsTheRun) {
  lines = {L(kNext), L(kEnd)};
  log = u"earlier";
  Exec(StatementNext, 1);
  EXPECT_EQ(state.tmpLine, kScriptErrorMarker);
  // The other way round from a failed FOR: the result holds the marker and the message goes to the
  // log, replacing what was there.
  EXPECT_EQ(result, kScriptErrorMarker);
  EXPECT_EQ(log, u"Error in the script\r\nNEXT without FOR");
}

TEST_F(Blocks, ExitForLeavesAfterTheMatchingNext) {
  // 1 for / 2 exitfor / 3 for / 4 next / 5 next / 6 end
  lines = {L(kFor), L(kExitFor), L(kFor), L(kNext), L(kNext), L(kEnd)};
  state.forStack.push_back({1, u"i", 1, 3, true, 0});
  Exec(StatementExitFor, 2);
  EXPECT_EQ(state.index, 5);
  EXPECT_TRUE(state.forStack.empty());

  // No NEXT ahead: nothing happens and the record stays.
  NewTable({L(kFor), L(kExitFor), L(kEnd)});
  state.forStack.push_back({1, u"i", 1, 3, true, 0});
  Exec(StatementExitFor, 2);
  EXPECT_EQ(state.index, 2);
  EXPECT_EQ(state.forStack.size(), 1u);
}

// --- SELECT, CASE, CASEIS ---

struct CaseCase {
  const char* name;
  double value;
  const char* text;
  bool matches;
  const char* trace;
};

// CASE and CASEIS at line 2 of a SELECT block, with x = 3 declared: a match runs line 3, a
// miss skips to the ENDSELECT at line 4 (the index stops just before it).
class Cases : public Blocks, public ::testing::WithParamInterface<CaseCase> {
 protected:
  void Check(StatementCode code, Statement statement) {
    const CaseCase& c = GetParam();
    lines = {L(kSelect), L(code), L(kUnrecognised), L(kEndSelect), L(kEnd)};
    Declare("x", 3);
    // Pushed by hand, without running SELECT, so the margin stays 0 and the expected trace has no
    // indent.
    state.selectStack.push_back(c.value);
    Exec(statement, 2, c.text);
    EXPECT_EQ(state.skip, !c.matches);
    EXPECT_EQ(state.index, c.matches ? 2 : 3);
    EXPECT_EQ(log, FromAscii(c.trace) + u"\r\n");
  }
};

TEST_P(Cases, CaseComparesWithTheTopSelectValue) { Check(kCase, StatementCase); }

// Ranges include both ends: 3 and 5 match "3 to 5", 6 does not. Names are replaced by their values
// before the trace is written, so "x+4" shows as "3+4", while the rest of the text keeps its
// spelling.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Cases,
    ::testing::Values(CaseCase{"Single", 2, "2", true, "Is: 2 = 2: Yes"},
                      CaseCase{"FirstItem", 1, "1, 3 to 5, 8", true, "Is: 1 = 1, 3 to 5, 8: Yes"},
                      CaseCase{"RangeLow", 3, "1, 3 to 5, 8", true, "Is: 3 = 1, 3 to 5, 8: Yes"},
                      CaseCase{"RangeHigh", 5, "1, 3 TO 5, 8", true, "Is: 5 = 1, 3 TO 5, 8: Yes"},
                      CaseCase{"LastItem", 8, "1, 3 to 5, 8", true, "Is: 8 = 1, 3 to 5, 8: Yes"},
                      CaseCase{"Between", 6, "1, 3 to 5, 8", false, "Is: 6 = 1, 3 to 5, 8: No"},
                      CaseCase{"RangeNeedsSpaces", 4, "3to5", false, "Is: 4 = 3to5: No"},
                      CaseCase{"Variable", 3, "x", true, "Is: 3 = 3: Yes"},
                      CaseCase{"Expression", 7, "x+4", true, "Is: 7 = 3+4: Yes"},
                      CaseCase{"Else", 9, "Else", true, "Is: 9 = Else: Yes"},
                      CaseCase{"FractionWithZero", 0.5, "1", false, "Is: 0.5 = 1: No"}),
    RowName());

// A suite of its own, so that these rows run through CASEIS and the rows above through CASE, with
// the same check.
class CaseIsCases : public Cases {};

TEST_P(CaseIsCases, CaseIsPutsTheValueInFront) { Check(kCaseIs, StatementCaseIs); }

INSTANTIATE_TEST_SUITE_P(
    Blocks, CaseIsCases,
    ::testing::Values(CaseCase{"AtLeastEqual", 3, ">= 3", true, "Is: 3>= 3: Yes"},
                      CaseCase{"Greater", 5, "> 3", true, "Is: 5> 3: Yes"},
                      CaseCase{"NotGreater", 3, "> x", false, "Is: 3> 3: No"},
                      CaseCase{"NegativeValueHasNoBlank", -2, "< 0", true, "Is: -2< 0: Yes"}),
    RowName());

TEST_F(Blocks, CaseWithNoSelectOpenComparesWithZero) {
  lines = {L(kCase), L(kEnd)};
  // The select stack starts with a base entry of 0, which is its top while no SELECT is open.
  Exec(StatementCase, 1, "0");
  EXPECT_FALSE(state.skip);
  EXPECT_EQ(log, u"Is: 0 = 0: Yes\r\n");
}

TEST_F(Blocks, CaseSkipPassesOverInnerSelects) {
  // 1 select / 2 case / 3 select / 4 case / 5 endselect / 6 caseis / 7 endselect / 8 end
  lines = {L(kSelect),    L(kCase),   L(kSelect),    L(kCase),
           L(kEndSelect), L(kCaseIs), L(kEndSelect), L(kEnd)};
  state.selectStack.push_back(1);
  Exec(StatementCase, 2, "2");
  EXPECT_EQ(state.index, 5);  // line 6 runs next

  // An unmatched CASEIS with nothing ahead leaves the index alone.
  NewTable({L(kSelect), L(kCaseIs), L(kEnd)});
  Exec(StatementCaseIs, 2, "> 1");
  EXPECT_TRUE(state.skip);
  EXPECT_EQ(state.index, 2);
}

TEST_F(Blocks, NestedSelectsIndentTheirTraceByTheMarginIncrement) {
  // 1 select / 2 select / 3 case / 4 endselect / 5 endselect / 6 end
  lines = {L(kSelect), L(kSelect), L(kCase), L(kEndSelect), L(kEndSelect), L(kEnd)};
  Exec(StatementSelect, 1, "1+1");
  Exec(StatementSelect, 2, ".5");
  EXPECT_EQ(ScriptMargin().width, 8u);
  EXPECT_EQ(state.selectStack, (std::vector<double>{0, 2, 0.5}));
  Exec(StatementCase, 3, "1");
  EXPECT_EQ(state.index, 3);
  // Set explicitly so that the next check shows ENDSELECT clearing the flag, whatever the CASE
  // before it left.
  state.skip = true;
  Exec(StatementEndSelect, 4);
  EXPECT_FALSE(state.skip);
  Exec(StatementEndSelect, 5);
  EXPECT_EQ(ScriptMargin().width, 0u);
  EXPECT_EQ(state.selectStack, std::vector<double>{0});
  // SELECT writes its line before it widens the margin, and ENDSELECT narrows the margin before
  // writing its own, so both lines of a block stand at the same indent: 0 for the outer, 4 for the
  // inner.
  EXPECT_EQ(log,
            u"Select: 2\r\n"
            u"    Select: 0.5\r\n"
            u"        Is: 0.5 = 1: No\r\n"
            u"    End Select: 0.5\r\n"
            u"End Select: 2\r\n");

  // With no SELECT open, ENDSELECT does nothing.
  Exec(StatementEndSelect, 5);
  EXPECT_EQ(ScriptMargin().width, 0u);
  // The base entry must survive a stray ENDSELECT, as CASE reads the top of this stack.
  EXPECT_EQ(state.selectStack, std::vector<double>{0});
}

TEST_F(Blocks, SelectLogsOnlyWhenCalcWroteTheTrace) {
  lines = {L(kSelect), L(kEnd)};
  host.Faces(6, {4});
  Exec(StatementSelect, 1, "1d6");
  EXPECT_EQ(log, u"");  // the trace opens with the roll, not with "Calc"
  EXPECT_EQ(state.selectStack.back(), 4);

  CurrentSettings().LongResults = 0;
  // No dice this time, so the setting alone keeps the log empty.
  Exec(StatementSelect, 1, "3");
  EXPECT_EQ(log, u"");
  EXPECT_EQ(ScriptMargin().width, 8u);  // the margin grows all the same
}

TEST_F(Blocks, ExitSelectGoesToTheMatchingEndSelect) {
  // 1 select / 2 case / 3 exitselect / 4 select / 5 endselect / 6 case / 7 endselect / 8 end
  lines = {L(kSelect),    L(kCase), L(kExitSelect), L(kSelect),
           L(kEndSelect), L(kCase), L(kEndSelect),  L(kEnd)};
  Exec(StatementExitSelect, 3);
  EXPECT_EQ(state.index, 3);  // no SELECT open: no effect
  state.selectStack.push_back(1);
  Exec(StatementExitSelect, 3);
  EXPECT_EQ(state.index, 6);
}

}  // namespace
}  // namespace zorvane
