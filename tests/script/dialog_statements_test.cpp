// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// GET, PICKLIST, PAUSE, DISPLAY, TIME and the setting statements, one statement at a time.
#include <gtest/gtest.h>

#include <string_view>

#include "engine/definitions.h"
#include "engine/functions.h"
#include "engine/settings.h"
#include "evaluate/failure.h"
#include "script/run_state.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

// Runs script statements against a run state built by hand, without running a script around them.
// A test first fills the variable and list tables and queues the user's answers in the host. Exec
// then puts the argument text in tmpLine and calls the statement on the state. What came of it is
// read back from the tables, result, log and tmpLine, and from the dialogs the host recorded.
// Answers must be queued before the statement that uses them runs, and an empty queue stands for a
// dialog closed without an answer.
class Dialogs : public ::testing::Test {
 protected:
  void Declare(std::string_view name, double value) {
    // Names and values are parallel vectors, so the order of Declare calls fixes the TmpVal index
    // that a test checks.
    state.tables.VarNames.push_back(FromAscii(name));
    state.tables.TmpVal.push_back(value);
  }
  // A list from items separated by "|".
  void DeclareList(std::string_view name, std::string_view items) {
    Text joined = FromAscii(items);
    for (char16_t& c : joined)
      if (c == u'|') c = kItemSeparator;
    state.tables.ListNames.push_back(FromAscii(name));
    state.tables.ListItems.push_back(SplitItems(joined));
  }
  void Exec(Statement statement, std::string_view text = "") {
    // tmpLine works both ways: it carries the arguments in, and kScriptErrorMarker comes back in
    // it on a script error.
    state.tmpLine = FromAscii(text);
    statement(state);
  }

  testing::TestHost host;
  ScriptLines lines{Text(1, kEnd)};
  Text result;
  Text log;
  // Members are initialised in declaration order, so state must stay below the objects it is built
  // from. Statements change result and log through it.
  RunState state{lines, result, log};
};

TEST_F(Dialogs, GetPrefillsTheVariableAndStoresTheAnswer) {
  Declare("n", 2.5);
  host.numbers = {12};
  Exec(StatementGet, "N");
  ASSERT_EQ(host.numberDialogs.size(), 1u);
  EXPECT_EQ(host.numberDialogs[0].prompt, u"Please enter a number for variable n");
  EXPECT_EQ(host.numberDialogs[0].prefill, u"2.5");
  EXPECT_EQ(state.tables.TmpVal[0], 12);

  // The only queued answer is used up, so this dialog yields 0, which overwrites the 12 instead of
  // leaving it.
  Exec(StatementGet, "n");  // closed without OK
  EXPECT_EQ(state.tables.TmpVal[0], 0);
}

TEST_F(Dialogs, GetTakesAPromptWithVariablesSubstituted) {
  Declare("size", 0);
  Declare("x", 4);
  host.numbers = {7};
  // Only the first comma separates name from prompt. The later one stays in the text, x becomes 4
  // and the outer blanks go.
  Exec(StatementGet, "size ,  How big, x? ");
  EXPECT_EQ(host.numberDialogs[0].prompt, u"How big, 4?");
  EXPECT_EQ(state.tables.TmpVal[0], 7);
}

TEST_F(Dialogs, GetResolvesAComputedNameAndDropsAnswersForUndeclaredNames) {
  Declare("i", 3);
  Declare("a(3)", 1);
  host.numbers = {5, 6};
  // The index is evaluated before the lookup: i is 3, so a(i) finds a(3), the second variable
  // declared.
  Exec(StatementGet, "a(i)");
  EXPECT_EQ(host.numberDialogs[0].prefill, u"1");
  EXPECT_EQ(state.tables.TmpVal[1], 5);

  // The dialog still appears and uses up the 6, but no variable is created and no script error is
  // raised.
  Exec(StatementGet, "missing");
  EXPECT_EQ(host.numberDialogs[1].prefill, u"");
  EXPECT_EQ(state.tables.VarNames.size(), 2u);
  EXPECT_EQ(state.tmpLine, u"missing");
}

struct PickCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  const char* text;
  const char* prompt;
  int defaultNumber;
};

class PickLists : public Dialogs, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickLists, ParseListVariableDefaultAndPrompt) {
  const PickCase& c = GetParam();
  DeclareList("w", "sword|axe|bow");
  // Prompts are substituted too: these names occur in none of them.
  Declare("v", 0);
  Declare("q", 3);
  host.picks = {1};
  Exec(StatementPickList, c.text);
  ASSERT_EQ(host.pickDialogs.size(), 1u);
  EXPECT_EQ(host.pickDialogs[0].prompt, FromAscii(c.prompt));
  EXPECT_EQ(host.pickDialogs[0].defaultNumber, c.defaultNumber);
  EXPECT_EQ(host.pickDialogs[0].items, (std::vector<Text>{u"sword", u"axe", u"bow"}));
  EXPECT_EQ(state.tables.TmpVal[0], 1);
}

// The rows cover both ways to give a prompt: after a third comma, or from a quote on, where inner
// quotes vanish but commas stay. A blank default means 1. Names match in any case. In the row with
// q, the variable is replaced in the default and in the prompt alike. 2.5 gives 2, where rounding
// half up would give 3, also a valid item here.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, PickLists,
    ::testing::Values(PickCase{"DefaultPrompt", "w, v, 2", "Please pick an item:", 2},
                      PickCase{"ThreeCommas", "w, v, , Choose one", "Choose one", 1},
                      PickCase{"QuotedPrompt", "W, V, 2 \"Pick, \"or\" else\"", "Pick, or else", 2},
                      PickCase{"DefaultFromVariable", "w, v, q, Use q", "Use 3", 3},
                      PickCase{"DefaultRoundsHalfToEven", "w, v, 2.5", "Please pick an item:", 2}),
    [](const ::testing::TestParamInfo<PickCase>& row) { return std::string(row.param.name); });

TEST_F(Dialogs, PickListsOwnPromptTakesNoVariables) {
  DeclareList("w", "sword|axe");
  Declare("c", 0);
  Declare("p", 5);
  // The built-in prompt contains the word item, so substituting into it would show 7 there.
  Declare("item", 7);
  host.picks = {1, 1};
  Exec(StatementPickList, "w, c, 1");
  Exec(StatementPickList, "w, c, 1, Now c");
  ASSERT_EQ(host.pickDialogs.size(), 2u);
  EXPECT_EQ(host.pickDialogs[0].prompt, u"Please pick an item:");
  // c began at 0; the 1 is the first dialog's pick, already stored when the second prompt is
  // built.
  EXPECT_EQ(host.pickDialogs[1].prompt, u"Now 1");  // the script's own text does
}

TEST_F(Dialogs, PickListStoresCancelAndClose) {
  DeclareList("w", "sword|axe");
  Declare("c", 9);
  // A pick of 0 is an explicit Cancel and is stored as 0, unlike running out of picks, which
  // stores the default.
  host.picks = {0};
  Exec(StatementPickList, "w, c, 2");
  EXPECT_EQ(state.tables.TmpVal[0], 0);  // Cancel
  Exec(StatementPickList, "w, c, 2");
  EXPECT_EQ(state.tables.TmpVal[0], 2);  // closed: the default
}

TEST_F(Dialogs, PickListFromAnEmptyListOffersOneEmptyItem) {
  // Splitting empty text gives one empty item, not none, so default 1 is still in range.
  DeclareList("w", "");
  Declare("c", 0);
  Exec(StatementPickList, "w, c, 1");
  EXPECT_EQ(host.pickDialogs[0].items, std::vector<Text>{u""});
}

TEST_F(Dialogs, PickListWithWrongArgumentsStopsTheRunQuietly) {
  DeclareList("w", "sword|axe");
  Declare("c", 0);
  log = u"kept";
  // In turn: no default, nothing but the list, an unknown list, an unknown variable, and extra
  // blanks around the variable name, which GET accepts but PICKLIST does not.
  for (const char* text : {"w, c", "w", "v, c, 1", "w, z, 1", "w,  c , 1"}) {
    SCOPED_TRACE(text);
    Exec(StatementPickList, text);
    EXPECT_EQ(state.tmpLine, kScriptErrorMarker);
    EXPECT_EQ(log, u"kept");
  }
  EXPECT_TRUE(host.pickDialogs.empty());
}

TEST_F(Dialogs, PickListDefaultOutsideTheListIsARunTimeFailure) {
  DeclareList("w", "sword|axe");
  Declare("c", 0);
  // With two items, 3 is just past the end. Unlike malformed arguments, a bad default throws, and
  // it does so before any dialog is shown.
  for (const char* text : {"w, c, 3", "w, c, -1", "w, c, 40000"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Exec(StatementPickList, text), RunTimeError);
  }
  EXPECT_TRUE(host.pickDialogs.empty());
}

TEST_F(Dialogs, PauseRaisesThePausedFlagBeforeShowingTheDialog) {
  Exec(StatementPause);
  EXPECT_EQ(host.pauses, 1);
  EXPECT_TRUE(host.pausedWhenShown);
}

TEST_F(Dialogs, DisplayShowsResultAndLogAndTakesTheWindowMarkerOff) {
  // The marker asks for a message box besides the normal display. It is removed from result
  // itself, which is why the second DISPLAY opens no box.
  result = u"~TOWIN~7";
  log = u"Calc: 7= 7";
  Exec(StatementDisplay);
  EXPECT_EQ(result, u"7");
  ASSERT_EQ(host.displays.size(), 1u);
  EXPECT_EQ(host.displays[0].result, u"7");
  EXPECT_EQ(host.displays[0].log, u"Calc: 7= 7");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, u"7");
  EXPECT_EQ(host.messages[0].title, u"Zorvane");
  EXPECT_GE(host.yields, 1);

  Exec(StatementDisplay);  // no marker any more: no second box
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.displays.size(), 2u);
}

TEST_F(Dialogs, TimeAppendsTheClockOnA24HourClock) {
  log = u"a\r\n";
  host.clock = 45296.5;
  Exec(StatementTime);
  // Fractions of a second are cut off, not rounded: 59.99 stays 59, where rounding would reach
  // 24:00:00. Likewise 45296.5 is 12 * 3600 + 34 * 60 + 56, with the half dropped.
  host.clock = 23 * 3600 + 59 * 60 + 59.99;
  Exec(StatementTime);
  host.clock = 5;
  Exec(StatementTime);
  EXPECT_EQ(log, u"a\r\n12:34:56\r\n23:59:59\r\n00:00:05\r\n");
}

TEST_F(Dialogs, LogAndSettingStatements) {
  log = u"old";
  Exec(StatementClearLog);
  EXPECT_EQ(log, u"");
  // Off runs before on, so at least one of the two must change the setting, whatever it was at the
  // start.
  Exec(StatementLogOff);
  EXPECT_EQ(CurrentSettings().LongResults, 0);
  Exec(StatementLogOn);
  EXPECT_EQ(CurrentSettings().LongResults, -1);
  Exec(StatementDie, " d10 ");
  EXPECT_EQ(CurrentSettings().DieType, u"d10");
}

TEST_F(Dialogs, DefineAddsADieTypeAndIgnoresWhatTheParserRejects) {
  Exec(StatementDefine, "dF = -1 to 1");
  Exec(StatementDefine, "d% = 10, 20, 30");
  // Rejected text adds no entry and sets no error marker, unlike bad PICKLIST arguments. The two
  // valid forms land in separate tables: "to" in ranges, commas in lists.
  Exec(StatementDefine, "nonsense");
  ASSERT_EQ(CurrentDieTables().ranges.size(), 1u);
  EXPECT_EQ(CurrentDieTables().ranges[0].Name, u"dF");
  EXPECT_EQ(CurrentDieTables().ranges[0].Lo, -1);
  ASSERT_EQ(CurrentDieTables().lists.size(), 1u);
  EXPECT_EQ(CurrentDieTables().lists[0].Name, u"d%");
  EXPECT_NE(state.tmpLine, kScriptErrorMarker);
}

}  // namespace
}  // namespace zorvane
