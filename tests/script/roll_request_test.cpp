// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "script/roll_request.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/failure.h"
#include "evaluate/random.h"
#include "script/state.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

// The main window as a record of what the roll request did to it.
class FakeWindow : public RollWindow {
 public:
  const Text& DieValueText() override { return dieValue; }
  void SetDieValueText(const Text& text) override { dieValue = text; }
  void AddDieValue(const Text& value) override { added.push_back(value); }
  Text ScriptEditorText() override { return editor; }
  bool WantsSentence() override { return sentence; }
  void ShowOutcome(const RollOutcome& outcome) override {
    selected = dieValue.size();
    result = outcome.caption;
    results = outcome.results;
    if (outcome.message) ShowMessage(outcome.caption);
    if (!outcome.sentence.empty()) clipboard = outcome.sentence;
  }

  Text dieValue, result = u"1", results, clipboard, editor;
  bool sentence = true;
  std::size_t selected = 0;
  std::vector<Text> added;
};

// The break key pressed as a calculation reseeds, after the roll request has lowered the break
// flag: the dice that follow see it, however the text was read.
class BreakingHost final : public testing::TestHost {
 public:
  double SecondsSinceMidnight() override {
    if (yieldsAtReseed < 0) yieldsAtReseed = yields;
    if (breakAtReseed) RunFlags().breakFlag = true;
    breakAtReseed = false;
    return clock;
  }
  bool breakAtReseed = false;
  long yieldsAtReseed = -1;  // the yields counted when the first reseed since -1 came
};

class RollRequest : public ::testing::Test {
 protected:
  Text Roll(const Text& typed) {
    window.dieValue = typed;
    RollDieValue(window);
    return window.result;
  }
  BreakingHost host;
  FakeWindow window;
};

TEST_F(RollRequest, DiceExpressionIsTrimmedExpandedAddedAndCopied) {
  host.Faces(6, {4, 1, 6});
  EXPECT_EQ(Roll(u"  3d+2  "), u"13");
  EXPECT_EQ(window.dieValue, u"3d6+2");
  EXPECT_EQ(window.selected, 5u);
  EXPECT_EQ(window.added, std::vector<Text>{u"3d6+2"});
  EXPECT_EQ(window.results, u"3d6= +4+1+6= 11\r\nCalc: 11+2= 13");
  EXPECT_EQ(window.clipboard, u" rolls 13 on 3d6+2");
  EXPECT_EQ(host.busyChanges, (std::vector<bool>{true, false}));
  EXPECT_EQ(host.runChanges, (std::vector<bool>{true, false}));  // the break key stops it
}

// Die type names holding a later "d" roll as themselves, as a die value and in a one-line
// script.
TEST_F(RollRequest, DieTypeNamesWithALaterD) {
  testing::Define("define dFudge = -1 to 1");
  testing::Define("define dd = 5 to 5");
  host.RangeValues(-1, 1, {1, 1, 0, 1});
  EXPECT_EQ(Roll(u"4dFudge"), u"3");
  EXPECT_EQ(window.results, u"4dFudge= +1+1+0+1= 3\r\nCalc: 3= 3");
  host.RangeValues(5, 5, {5, 5, 5});
  EXPECT_EQ(Roll(u"3dd"), u"15");
  host.RangeValues(-1, 1, {-1, -1});
  EXPECT_EQ(Roll(u"=2dFudge+10"), u"8");
  EXPECT_TRUE(host.uniforms.empty());
}

// A box holding what its last roll left is rolled again as it is only while the die type and
// the die types it was read with are the same: each row changes one between two rolls.
TEST_F(RollRequest, ARepeatedDieValueIsExpandedAgainWhenItsDieTypesChange) {
  struct Row {
    const char* name;
    Text dieType;
    const char* define;  // before the first two rolls; empty for none
    Text typed;
    Text newDieType;
    bool clearTables;
    Text expanded;  // the box after the third roll
  };
  const Row rows[] = {
      {"die type", u"", "", u"3d", u"6", false, u"3d6"},
      {"die type tables", u"6", "define dX = -1 to 1", u"3dX", u"6", true, u"3d6X"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CurrentState().Reset();
    CurrentSettings().DieType = row.dieType;
    if (*row.define) testing::Define(row.define);
    Roll(row.typed);
    RollDieValue(window);
    EXPECT_EQ(window.dieValue, row.typed);
    CurrentSettings().DieType = row.newDieType;
    if (row.clearTables) CurrentDieTables() = DieTables();
    RollDieValue(window);
    EXPECT_EQ(window.dieValue, row.expanded);
  }
}

// The texts of a roll are kept for the next one, but not at the size a long trace gave them.
TEST_F(RollRequest, ALongTraceIsGivenBackAfterTheRoll) {
  Roll(u"=2d6");
  const std::size_t before = mallinfo2().uordblks;
  Roll(u"=1000000d6");  // a trace of some 4 MB
  ASSERT_GT(window.results.size(), 2'000'000u);
  Text().swap(window.results);
  EXPECT_LT(mallinfo2().uordblks, before + 1'000'000);
}

// A die value rolled again is rolled from the plan the last roll kept of it (its kind, its
// expansion, its dice plan), as long as nothing that reading depends on has changed. Each step
// below changes one such thing, or none, before a roll; the rolls are made once so, and once
// with every kept reading dropped before each roll, from the same seed: every roll must show
// the same, with the same calls to the window and the host, and the generator must end in the
// same place. The kept plan must hold exactly where nothing it was read under changed.
TEST_F(RollRequest, RollsFromAKeptPlanAreTheRollsMadeAfresh) {
  struct Step {
    const char* what;
    void (*change)(FakeWindow& window);
  };
  const Step steps[] = {
      {"typed 4d6", [](FakeWindow& w) { w.dieValue = u"4d6"; }},
      {"again", [](FakeWindow&) {}},
      {"again", [](FakeWindow&) {}},
      {"long results on", [](FakeWindow&) { CurrentSettings().LongResults = -1; }},
      {"again", [](FakeWindow&) {}},
      {"long results off", [](FakeWindow&) { CurrentSettings().LongResults = 0; }},
      {"typed 3d, expanded", [](FakeWindow& w) { w.dieValue = u" 3d "; }},
      {"again", [](FakeWindow&) {}},
      {"die type d10", [](FakeWindow&) { CurrentSettings().DieType = u"d10"; }},
      {"typed d", [](FakeWindow& w) { w.dieValue = u"d"; }},
      {"again", [](FakeWindow&) {}},
      {"die type 4", [](FakeWindow&) { CurrentSettings().DieType = u"4"; }},
      {"typed 4dX",
       [](FakeWindow& w) {
         testing::Define("define dX = -1 to 1");
         w.dieValue = u"4dX";
       }},
      {"again", [](FakeWindow&) {}},
      {"dX redefined", [](FakeWindow&) { testing::Define("define dX = 5 to 6"); }},
      {"again", [](FakeWindow&) {}},
      {"tables cleared: 4d4X", [](FakeWindow&) { CurrentDieTables() = DieTables(); }},
      {"again", [](FakeWindow&) {}},
      {"typed terms among numbers", [](FakeWindow& w) { w.dieValue = u"2d6+1d4*2-10"; }},
      {"again, traced", [](FakeWindow&) { CurrentSettings().LongResults = -1; }},
      {"typed 4d6", [](FakeWindow& w) { w.dieValue = u"4d6"; }},
      {"a script's dice in between", [](FakeWindow& w) { w.dieValue = u"=3d8+1"; }},
      {"4d6 again, its plan gone", [](FakeWindow& w) { w.dieValue = u"4d6"; }},
      {"again", [](FakeWindow&) {}},
      {"a list die type with an item too big",
       [](FakeWindow& w) {
         testing::Define("define dX = 1, 2, 1e999");
         w.dieValue = u"9dX";
       }},
      {"again", [](FakeWindow&) {}},
      {"a quoted part", [](FakeWindow& w) { w.dieValue = u"1d6 \"x\" 1d6"; }},
      {"again", [](FakeWindow&) {}},
      {"a total past 99", [](FakeWindow& w) { w.dieValue = u"30d100"; }},
      {"again, untraced", [](FakeWindow&) { CurrentSettings().LongResults = 0; }},
      {"a negative total",
       [](FakeWindow& w) {
         testing::Define("define dN = -9 to -5");
         w.dieValue = u"3dN";
       }},
      {"again", [](FakeWindow&) {}},
      {"typed 4d6 untraced", [](FakeWindow& w) { w.dieValue = u"4d6"; }},
      {"again", [](FakeWindow&) {}},
      {"again, a break in the dice",
       [](FakeWindow&) { static_cast<BreakingHost&>(CurrentHost()).breakAtReseed = true; }},
      {"again, the sentence not wanted", [](FakeWindow& w) { w.sentence = false; }},
      {"again, add dice off", [](FakeWindow&) { CurrentSettings().AddDice = 0; }},
      {"a hundred dice of whole sides", [](FakeWindow& w) { w.dieValue = u"100d1000000"; }},
      {"again", [](FakeWindow&) {}},
      {"a total that may reach 1E15", [](FakeWindow& w) { w.dieValue = u"4000000d268435456"; }},
      {"again", [](FakeWindow&) {}},
      {"die type d: typed 2d, left as it is",
       [](FakeWindow& w) {
         CurrentSettings().DieType = u"d";
         w.dieValue = u"2d";
       }},
      {"again", [](FakeWindow&) {}},
      {"die type 8: 2d expanded", [](FakeWindow&) { CurrentSettings().DieType = u"8"; }},
      {"again", [](FakeWindow&) {}},
      {"again", [](FakeWindow&) {}},
  };
  struct Shown {
    Text box, result, results, clipboard;
    std::size_t messages, selected, added;
    std::size_t busyChanges, runChanges;
  };
  enum class Way { Kept, Fresh };
  std::vector<std::size_t> held;  // the steps rolled from the plan kept before
  auto rollAll = [&](Way way, std::uint64_t& next) {
    CurrentState().Reset();
    host.messages.clear();
    host.busyChanges.clear();
    host.runChanges.clear();
    GeneratorSource source(7);
    SetRandom(&source);
    FakeWindow rolled;
    std::vector<Shown> shown;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      const Step& step = steps[i];
      step.change(rolled);
      if (way == Way::Fresh) {
        CurrentState().rollTexts.plan = {};
        CurrentEngineState().dicePlan = {};
        CurrentEngineState().lastTerm = {};
      }
      host.clock += 0.25;  // every reseed mixes another time of day
      // A die value read again yields before its calculation reseeds (its expansion looks at
      // every "d"); one rolled from the kept plan goes straight to the calculation.
      const long yieldsBefore = host.yields;
      host.yieldsAtReseed = -1;
      RollDieValue(rolled);
      if (way == Way::Kept && host.yieldsAtReseed == yieldsBefore) held.push_back(i);
      shown.push_back({rolled.dieValue, rolled.result, rolled.results, rolled.clipboard,
                       host.messages.size(), rolled.selected, rolled.added.size(),
                       host.busyChanges.size(), host.runChanges.size()});
    }
    next = source.generator().Next();
    SetRandom(&host);
    return shown;
  };
  std::uint64_t keptNext = 0, freshNext = 0;
  const double clock = host.clock;
  const std::vector<Shown> kept = rollAll(Way::Kept, keptNext);
  host.clock = clock;
  const std::vector<Shown> fresh = rollAll(Way::Fresh, freshNext);
  ASSERT_EQ(kept.size(), fresh.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(steps[i].what);
    const Shown& a = kept[i];
    EXPECT_EQ(a.box, fresh[i].box);
    EXPECT_EQ(a.result, fresh[i].result);
    EXPECT_EQ(a.results, fresh[i].results);
    EXPECT_EQ(a.clipboard, fresh[i].clipboard);
    EXPECT_EQ(a.messages, fresh[i].messages);
    EXPECT_EQ(a.selected, fresh[i].selected);
    EXPECT_EQ(a.added, fresh[i].added);
    EXPECT_EQ(a.busyChanges, fresh[i].busyChanges);
    EXPECT_EQ(a.runChanges, fresh[i].runChanges);
  }
  EXPECT_EQ(keptNext, freshNext);
  // The plan held for every roll of a box that holds what the roll before read, under the same
  // die type tables and LongResults, and the same die type where a bare "d" read it: also with
  // a failing term, a quoted part, a break in the dice, no sentence wanted, AddDice off, and a
  // die type changed under a text without a bare "d" ("die type d10", "die type 4"). It did
  // not for a changed text, die type tables, LongResults ("long results off", "traced",
  // "untraced"), the die type a bare "d" read ("die type 8"), or a box the roll wrote anew.
  EXPECT_EQ(held, (std::vector<std::size_t>{1,  2,  3,  4,  8,  11, 13, 15, 23, 25,
                                            27, 31, 33, 34, 35, 36, 38, 40, 42, 45}));
  EXPECT_EQ(fresh[41].box, u"2d");
  EXPECT_EQ(fresh[43].box, u"2d8");
  EXPECT_EQ(fresh[34].result, u"<break>");
  EXPECT_EQ(fresh[34].results, kBreakLog);
  EXPECT_EQ(fresh[17].box, u"4d4X");
  EXPECT_EQ(fresh[24].result, u"<calc error>");
  EXPECT_GT(fresh[24].messages, fresh[23].messages);
  EXPECT_TRUE(StartsWith(fresh[19].results, u"2d6= +"));
}

TEST_F(RollRequest, EmptyDieValueGivesZero) {
  EXPECT_EQ(Roll(u""), u"0");
  EXPECT_TRUE(window.results.empty());
  EXPECT_EQ(window.clipboard, u" rolls 0 on ");
  EXPECT_TRUE(window.added.empty());
}

TEST_F(RollRequest, FailedArithmeticShowsTheMarkerEverywhere) {
  EXPECT_EQ(Roll(u"3d6+"), u"<calc error>");
  EXPECT_EQ(window.results, u"<calc error>");
  EXPECT_EQ(window.clipboard, u" rolls <calc error> on 3d6+");
}

TEST_F(RollRequest, AddDiceOffKeepsTheListAlone) {
  CurrentSettings().AddDice = 0;
  Roll(u"2+3");
  EXPECT_TRUE(window.added.empty());
  EXPECT_EQ(window.result, u"5");
}

TEST_F(RollRequest, OtherCaseOfCurrentScriptIsADiceExpression) {
  Roll(u"<Current Script>");
  EXPECT_EQ(window.result, u"<calc error>");  // a "<" with nothing before it
  EXPECT_EQ(window.added, std::vector<Text>{u"<Current Script>"});
}

TEST_F(RollRequest, OneLineScripts) {
  EXPECT_EQ(Roll(u"=2+3"), u"5");
  EXPECT_EQ(window.added, std::vector<Text>{u"=2+3"});
  host.Faces(6, {3, 5, 2, 6});
  EXPECT_EQ(Roll(u"@best(3,4d6)"), u"14");
  EXPECT_EQ(window.dieValue, u"=@best(3,4d6)");
  EXPECT_EQ(window.clipboard, u" rolls 14 on =@best(3,4d6)");
}

TEST_F(RollRequest, ScriptFileNamesAndCurrentScriptRunTheEditor) {
  window.editor = u"var x\r\nx = 4\r\nresult = x * 2";
  EXPECT_EQ(Roll(u"myscript.DIE"), u"8");
  EXPECT_EQ(window.added, std::vector<Text>{u"myscript.DIE"});
  EXPECT_EQ(Roll(u"<current script>"), u"8");
  EXPECT_EQ(window.added.size(), 1u);  // the current script is never added
}

// The tokenizer yields once a line: an Esc typed while the script is read stops it before its
// first line runs, and an Esc from before the roll does not.
TEST_F(RollRequest, EscWhileTheScriptIsReadStopsIt) {
  window.editor = u"var x\r\nx = 4\r\nresult = x * 2";
  host.breakAtYield = 2;  // the tokenizer's second line
  EXPECT_EQ(Roll(u"<current script>"), u"<break>");
  EXPECT_EQ(window.results, u"BREAK: ESC key pressed or Pause 'Cancel' pressed.");
  host.breakAtYield = 0;
  RunFlags().breakFlag = true;
  EXPECT_EQ(Roll(u"<current script>"), u"8");
}

TEST_F(RollRequest, WinResultAlsoShowsAMessageBox) {
  window.editor = u"winresult = 17";
  EXPECT_EQ(Roll(u"<current script>"), u"17");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, u"17");
  EXPECT_EQ(host.messages[0].title, kProgramTitle);
}

TEST_F(RollRequest, MissingLabelShowsError) {
  window.editor = u"goto nowhere";
  EXPECT_EQ(Roll(u"<current script>"), u"<error>");
  EXPECT_EQ(window.results, u"<error>");
  EXPECT_FALSE(RunFlags().scriptRunning);
}

TEST_F(RollRequest, RollDuringARunDoesNothing) {
  RunFlags().scriptRunning = true;
  window.result = u"unchanged";
  Roll(u"2+3");
  EXPECT_EQ(window.result, u"unchanged");
  EXPECT_TRUE(host.busyChanges.empty());
  EXPECT_TRUE(host.runChanges.empty());
  RunFlags().scriptRunning = false;
}

}  // namespace
}  // namespace zorvane

namespace zorvane {
namespace {

// Every dice function as the Roll button takes it: typed alone, it runs as 'result=@...'.
TEST_F(RollRequest, DiceFunctionsAsOneLineScripts) {
  struct Row {
    const char* typed;
    int sides;
    std::initializer_list<int> faces;
    const char* result;
  };
  const Row rows[] = {
      {"@best(3,4d6)", 6, {3, 5, 2, 6}, "14"},
      {"@worst(1,2d20)", 20, {7, 15}, "7"},
      {"@bestlist(2,3d6)", 6, {1, 5, 4}, "9"},  // no list of that name: the name is the dice
      {"@cap(2,5,4d6)", 6, {1, 6, 3, 2}, "12"},
      {"@lcap(3,2d6)", 6, {1, 4}, "7"},
      {"@ucap(4,2d6)", 6, {6, 2}, "6"},
      {"@limit(5,10,3d6)", 6, {6, 6, 2}, "10"},
      {"@llimit(10,2d6)", 6, {1, 2}, "10"},
      {"@ulimit(5,2d6)", 6, {6, 6}, "5"},
      {"@wild(1d6)", 6, {6, 6, 2}, "14"},
      {"@swwild(3d6)", 6, {5, 4, 1}, "4"},     // the wild 1 takes the 5 with it
      {"@wilddice(2d6)", 6, {6, 3, 2}, "11"},  // the 6 rolls again: 6+2, then 3
      {"=10+@best(1,2d6)*2", 6, {2, 5}, "20"},
      {"@foo(1)", 6, {}, "<script error>"},
  };
  for (const Row& row : rows) {
    host.uniforms.clear();
    host.Faces(row.sides, row.faces);
    EXPECT_EQ(Roll(FromAscii(row.typed)), FromAscii(row.result)) << row.typed;
    EXPECT_TRUE(host.uniforms.empty()) << row.typed;
    EXPECT_EQ(window.dieValue,
              row.typed[0] == '@' ? u"=" + FromAscii(row.typed) : FromAscii(row.typed));
  }
}

}  // namespace
}  // namespace zorvane
