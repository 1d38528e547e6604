// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// What the runner does between lines and around a run; statements are covered by the golden
// scripts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/limits.h"
#include "script/script.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

// A host that acts at a chosen yield, as an event handler would between two lines.
class EventHost : public testing::TestHost {
 public:
  void Yield() override {
    TestHost::Yield();
    if (onYield) onYield(yields);
  }
  void SetBusyPointer(bool busy) override {
    TestHost::SetBusyPointer(busy);
    runningWhenBusy.push_back(RunFlags().scriptRunning);
  }
  std::function<void(long)> onYield;
  std::vector<bool> runningWhenBusy;
};

class Runner : public ::testing::Test {
 protected:
  // Splits, tokenizes and runs; fails the test when tokenizing fails.
  void Run(const char* script) {
    ScriptLines lines = SplitScriptText(FromAscii(script));
    Text error;
    TokenizeScript(lines, error);
    ASSERT_EQ(error, u"");
    host.yields = 0;
    result.clear();
    log.clear();
    RunScript(lines, result, log);
  }
  EventHost host;
  Text result, log;
};

TEST_F(Runner, EmptyScriptLeavesBothTextsEmpty) {
  Run("");
  EXPECT_EQ(result, u"");
  EXPECT_EQ(log, u"");
  EXPECT_EQ(host.busyChanges, (std::vector<bool>{true, false}));
  EXPECT_EQ(host.runChanges, (std::vector<bool>{true, false}));
  EXPECT_EQ(host.runningWhenBusy, (std::vector<bool>{true, true}));
  EXPECT_FALSE(RunFlags().scriptRunning);
}

TEST_F(Runner, EscStopsAnEndlessLoopBeforeItsNextLine) {
  host.onYield = [](long n) {
    if (n == 50) RunFlags().breakFlag = true;
  };
  Run(":top\nvar x\ngoto top\n");
  EXPECT_EQ(result, u"<break>");
  EXPECT_EQ(log, u"BREAK: ESC key pressed or Pause 'Cancel' pressed.");
  EXPECT_EQ(host.yields, 50);
}

TEST_F(Runner, BreakAfterBreakOffWaitsForBreakOn) {
  // Lines: 1 breakoff, 2..4 assignments, 5 breakon, 6 result = 9, 7 END.
  host.onYield = [](long n) {
    if (n == 3) RunFlags().breakFlag = true;
  };
  Run("breakoff\nresult = 1\nresult = 2\nresult = 3\nbreakon\nresult = 9\n");
  EXPECT_EQ(result, u"<break>");
  EXPECT_EQ(host.yields, 6);  // stopped before line 6
}

TEST_F(Runner, BreakFlagFromAnEarlierRunIsCleared) {
  RunFlags().breakFlag = true;
  Run("result = 4\n");
  EXPECT_EQ(result, u"4");
}

TEST_F(Runner, PausedFlagHoldsTheNextLine) {
  long releasedAt = 0;
  host.onYield = [&](long n) {
    if (n == 1) RunFlags().paused = true;  // as PAUSE leaves it
    if (n == 20) {
      RunFlags().paused = false;  // the pause dialog closes
      releasedAt = n;
    }
  };
  Run("result = 4\n");
  EXPECT_EQ(releasedAt, 20);
  EXPECT_EQ(result, u"4");
  EXPECT_EQ(host.yields, 21);  // line 1 waited, then line 2 (END)
}

// Esc during a pause: the run waits for the dialog, then stops on the break.
TEST_F(Runner, ABreakDuringAPauseIsTestedWhenThePauseEnds) {
  host.onYield = [](long n) {
    if (n == 1) RunFlags().paused = true;
    if (n == 5) RunFlags().breakFlag = true;
    if (n == 20) RunFlags().paused = false;
  };
  Run("result = 4\n");
  EXPECT_EQ(result, u"<break>");
  EXPECT_EQ(host.yields, 20);  // still paused after the break; stopped before line 2 ran
  EXPECT_FALSE(RunFlags().paused);
}

TEST_F(Runner, LongResultsComesBackAfterLogOffAndAfterAFailure) {
  Run("logoff\nresult = 2+3\n");
  EXPECT_EQ(result, u"5");
  EXPECT_EQ(log, u"");
  EXPECT_TRUE(On(CurrentSettings().LongResults));
  Run("logoff\nnext\n");
  EXPECT_EQ(result, u"<script error>");
  EXPECT_TRUE(On(CurrentSettings().LongResults));
  EXPECT_FALSE(RunFlags().scriptRunning);
}

TEST_F(Runner, MarginStartsEmpty) {
  ScriptMargin().width = 4;
  Run("var x\nx = 1\n");
  EXPECT_EQ(log, u"Calc: 1= 1\r\n");
}

// A run whose log passes its bound goes on: the log keeps its newest part, from the start of a
// line, behind a first line that counts every character the cuts dropped (each cut replaces the
// note of the one before). The passes here write the same number of characters each, so the
// dropped count and what is kept add up to what one and two passes tell.
TEST_F(Runner, ALogPastItsBoundKeepsItsNewestPart) {
  testing::Define("define dQ = 1000000000 to 1000000000");  // "+1000000000" per die
  auto passes = [&](int n) {
    Run(("var x\nvar i\nlogon\nfor i = 1 to " + std::to_string(n) +
         "\nx = 100000dQ\nnext\nresult = 7")
            .c_str());
    EXPECT_EQ(result, u"7");
    return log.size();
  };
  const std::size_t one = passes(1);
  const std::size_t each = passes(2) - one;
  const int n = 25;  // about three times the bound
  passes(n);
  const std::string kept = ToUtf8(log);
  const std::string head = "The log's oldest ";
  ASSERT_TRUE(kept.starts_with(head)) << kept.substr(0, 80);
  const std::size_t noteEnd = kept.find("\r\n");
  const std::size_t dropped = std::stoull(kept.substr(head.size(), noteEnd));
  EXPECT_TRUE(kept.substr(0, noteEnd + 2).ends_with(" characters were dropped.\r\n"));
  EXPECT_LE(log.size(), kMaxLogLength);
  EXPECT_EQ(dropped + log.size() - (noteEnd + 2), one + (n - 1) * each);
  EXPECT_TRUE(kept.substr(noteEnd + 2).starts_with("100000dQ= ") ||
              kept.substr(noteEnd + 2).starts_with("Calc: "));

  // A margin that widens on every pass is kept as well, and given back at the end.
  Run("var x\nvar i\nlogon\nfor i = 1 to 25\nselect 1\nx = 100000dQ\nnext\nresult = 7");
  EXPECT_EQ(result, u"7");
  EXPECT_TRUE(log.starts_with(u"The log's oldest "));
  EXPECT_LE(log.size(), kMaxLogLength);
  EXPECT_EQ(ScriptMargin().width, 0u);
}

// With the log off, no log bounds a loop that never ends: each table that such a loop grows
// has a bound of its own, past which the run fails with the rules' failure for it.
TEST_F(Runner, ALoopThatGrowsATableStopsAtItsBound) {
  const std::string longItem(30'000, 'x');
  const std::string items = "list w\nlogoff\nlistbegin w\n:top\nitem " + longItem + "\ngoto top\n";
  const struct {
    const char* name;
    std::string script;
    const char16_t* log;
  } rows[] = {
      // The stacks' depths are 16-bit counts.
      {"a FOR left by GOTO", "var i\nlogoff\n:top\nfor i = 1 to 2\ngoto top\n",
       u"Error: Overflow\r\nscript processing on line 4"},
      {"a SELECT left by GOTO", "logoff\n:top\nselect 1\ngoto top\n",
       u"Error: Overflow\r\nscript processing on line 3"},
      {"ITEM in a loop", items, u"Error: Out of memory\r\nscript processing on line 5"},
      // Output windows are numbered by 16-bit slots.
      {"OPEN WINDOW of new names",
       "var i\nlogoff\n:top\ni = i + 1\nopen window @best(1,i)\ngoto top\n",
       u"Error: Overflow\r\nscript processing on line 5"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Run(row.script.c_str());
    EXPECT_EQ(result, u"<script error>");
    EXPECT_EQ(log, row.log);
  }
}

TEST_F(Runner, OneLineScriptOfTheRollRequest) {
  const ScriptLines lines{Text(1, char16_t{kUnrecognised}) + u"result=2*3"};
  RunScript(lines, result, log);
  EXPECT_EQ(result, u"6");
  EXPECT_EQ(log, u"Calc: 2*3= 6\r\n");
}

// The targets of IF's skip, EXITFOR, a CASE's skip and EXITSELECT are found once per line and
// then reused: every pass from the same lines lands where the first did, inside nested blocks
// and in a loop that GOTO enters again.
TEST_F(Runner, BlockJumpsRepeatFromTheSameLines) {
  Run("var n\nvar i\nvar j\nvar k\n:again\nk = k + 1\nfor i = 1 to 3\nfor j = 1 to 5\n"
      "select j\ncase 1\nn = n + 1\ncase 2\nn = n + 10\nexitselect\nn = n + 1000\n"
      "case 3\nif i = 2\nn = n + 10000\nendif\nexitfor\nn = n + 1000\ncase else\n"
      "n = n + 1000\nendselect\nnext\nn = n + 100\nnext\nif k < 2\ngoto again\nendif\n"
      "result = n");
  // Each pass of i: j = 1 adds 1 and, as every CASE is tested in turn, CASE ELSE's 1000; j = 2
  // adds 10; j = 3 leaves the inner loop (with 10000 when i = 2); then 100.
  EXPECT_EQ(result, u"26666");
}

// Lines that came from no tokenizer: codes above 255 and unknown codes are unrecognised lines;
// a GOTO below line 0 is a run-time failure, line 0 itself is blank.
TEST_F(Runner, HandMadeLines) {
  const ScriptLines lines{Text(1, char16_t{300}) + u"result=1", Text(1, char16_t{200}) + u"x",
                          Text(1, char16_t{kGoto}) + u"0"};
  // GOTO 0 runs line 1 again: an endless loop that Esc ends.
  host.onYield = [](long n) {
    if (n == 10) RunFlags().breakFlag = true;
  };
  RunScript(lines, result, log);
  EXPECT_EQ(result, u"<break>");

  host.onYield = nullptr;
  const ScriptLines below{Text(1, char16_t{kGoto}) + u"-5"};
  result.clear();
  RunScript(below, result, log);
  EXPECT_EQ(result, u"<script error>");
  EXPECT_EQ(log, u"Error: Subscript out of range\r\nscript processing on line -4");
}

}  // namespace
}  // namespace zorvane
