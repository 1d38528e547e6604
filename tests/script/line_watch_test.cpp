// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The runner's look at each line (breakpoints and steps), the line a failed run names, and the
// parts of a line that the script editor colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluate/number.h"
#include "script/line_spans.h"
#include "script/line_watch.h"
#include "script/script.h"
#include "script/state.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

// Records each line it is shown with the value of `x` then, and stops the run at `stopAt`.
class RecordingWatch final : public LineWatch {
 public:
  bool BeforeLine(std::int32_t line, const VariableTables& tables) override {
    lines.push_back(line);
    const std::size_t x = FindVariable(tables, u"x");
    xs.push_back(x == kNoPos ? -1.0 : tables.TmpVal[x]);
    return line != stopAt;
  }
  std::vector<std::int32_t> lines;
  std::vector<double> xs;
  std::int32_t stopAt = -1;
};

class LineWatchTest : public ::testing::Test {
 protected:
  void Run(const char* script, LineWatch* watch) {
    ScriptLines lines = SplitScriptText(FromAscii(script));
    Text error;
    TokenizeScript(lines, error);
    ASSERT_EQ(error, u"");
    result.clear();
    log.clear();
    CurrentState().lineWatch = watch;
    RunScript(lines, result, log);
    CurrentState().lineWatch = nullptr;
  }
  testing::TestHost host;
  Text result, log;
};

// The lines a watch is shown are the statement lines in the order the runner takes them:
// skipped IF and CASE blocks, loops and jumps included; blank, comment and label lines are not
// shown.
TEST_F(LineWatchTest, SeesStatementLinesInTheRunnersOrder) {
  struct Row {
    const char* name;
    const char* script;
    std::vector<std::int32_t> lines;
  };
  const Row rows[] = {
      {"if taken and skipped",
       "var x\nif 1 = 1\nx = 1\nendif\nif 1 = 2\nx = 2\nendif\nresult = x",
       {1, 2, 3, 4, 5, 7, 8, 9}},
      {"for loop",
       "var x\nvar i\nfor i = 1 to 2\nx = x + i\nnext\nresult = x",
       {1, 2, 3, 4, 5, 4, 5, 6, 7}},
      {"select",
       "var x\nselect 2\ncase 1\nx = 1\ncase 2\nx = 2\nendselect\nresult = x",
       {1, 2, 3, 5, 6, 7, 8, 9}},
      {"goto past a label and a comment",
       "var x\ngoto there\nx = 1\n; note\n:there\nresult = x",
       {1, 2, 6, 7}},
  };
  for (const Row& row : rows) {
    RecordingWatch watch;
    Run(row.script, &watch);
    EXPECT_EQ(watch.lines, row.lines) << row.name;
  }
}

TEST_F(LineWatchTest, SeesTheVariablesAsTheyStandBeforeTheLine) {
  RecordingWatch watch;
  Run("var x\nx = 5\nx = x * 2\nresult = x", &watch);
  EXPECT_EQ(watch.xs, (std::vector<double>{-1.0, 0.0, 5.0, 10.0, 10.0}));
  EXPECT_EQ(result, u"10");
}

// Stopping ends the run as a break does, even where BREAKOFF holds the break key back.
TEST_F(LineWatchTest, StopEndsTheRunAsABreak) {
  RecordingWatch watch;
  watch.stopAt = 3;
  Run("breakoff\nvar x\nx = 1\nresult = 7", &watch);
  EXPECT_EQ(result, kBreakMarker);
  EXPECT_EQ(log, kBreakLog);
  EXPECT_EQ(watch.lines, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(LineWatchTest, RunsWithoutAWatchGiveTheSameResultAndLog) {
  const char* script = "var x\nfor i = 1 to 3\nx = x + 2d6\nnext\nresult = x";
  RecordingWatch watch;
  host.generator = Generator{5};
  Run(script, &watch);
  const Text watched = result, watchedLog = log;
  host.generator = Generator{5};
  Run(script, nullptr);
  EXPECT_EQ(result, watched);
  EXPECT_EQ(log, watchedLog);
}

TEST_F(LineWatchTest, AFailedRunNamesItsLine) {
  struct Row {
    const char* name;
    const char* script;
    std::int32_t line;
  };
  const Row rows[] = {
      {"statement failure", "var x\nx = 1\nget\nx = @best(9,)\nresult = x", 4},
      {"run-time failure", "list w\n\nvar x\nx = w(99999)\nresult = x", 4},
      {"no failure", "var x\nx = 2\nresult = x", 0},
  };
  for (const Row& row : rows) {
    CurrentState().scriptFailureLine = 99;
    Run(row.script, nullptr);
    EXPECT_EQ(CurrentState().scriptFailureLine, row.line) << row.name << ": " << ToUtf8(log);
  }
}

TEST_F(LineWatchTest, AGotoWithoutItsLabelNamesItsLine) {
  ScriptLines lines = SplitScriptText(u"var x\n\ngoto nowhere");
  Text error;
  TokenizeScript(lines, error);
  EXPECT_EQ(error, kErrorMarker);
  EXPECT_EQ(CurrentState().scriptFailureLine, 3);
}

std::string Spans(const char16_t* line) {
  std::string out;
  const TextView text(line);
  for (const LineSpan& span : ScriptLineSpans(text)) {
    static const char* const kNames[] = {"statement", "label", "quoted",
                                         "comment",   "dice",  "function"};
    out += std::string(kNames[static_cast<int>(span.kind)]) + "[" +
           ToUtf8(Text(text.substr(span.start, span.length))) + "] ";
  }
  return out;
}

TEST(ScriptLineSpans, ReadsTheLineAsTheTokenizerDoes) {
  struct Row {
    const char16_t* line;
    const char* spans;
  };
  const Row rows[] = {
      {u"  if hp1 > 3d6 ; low", "statement[if] dice[3d6] comment[; low] "},
      {u"end select", "statement[end select] "},
      {u"open window \"Out\"", "statement[open window] quoted[\"Out\"] "},
      {u"die=d20", "statement[die=] dice[d20] "},
      {u":again", "label[:again] "},
      {u"goto again", "statement[goto] "},
      {u"dmg = @BEST(3,4D6) + hd6a MOD 2", "function[@BEST] dice[4D6] "},
      {u"x = \"a;b\"", "quoted[\"a] comment[;b\"] "},
      {u"clear nothing", ""},
      {u"damage = 2d6+d8", "dice[2d6] dice[d8] "},
  };
  for (const Row& row : rows) EXPECT_EQ(Spans(row.line), row.spans) << ToUtf8(Text(row.line));
}

// Every word of the tokenizer's tables reads as a statement, so colouring and running agree.
TEST(ScriptLineSpans, EveryStatementWordOfTheTokenizerIsAStatement) {
  const StatementWords words = ScriptStatementWords();
  for (const WordRule& rule : words.withRest) {
    const Text line = Text(rule.word) + u" 1";
    const auto spans = ScriptLineSpans(line);
    ASSERT_FALSE(spans.empty()) << ToUtf8(line);
    EXPECT_EQ(spans[0].kind, SpanKind::Statement) << ToUtf8(line);
    EXPECT_EQ(spans[0].start, 0u);
  }
  for (const WordRule& rule : words.whole) {
    const Text line(rule.word);
    const auto spans = ScriptLineSpans(line);
    ASSERT_EQ(spans.size(), 1u) << ToUtf8(line);
    EXPECT_EQ(spans[0].kind, SpanKind::Statement);
    EXPECT_EQ(spans[0].length, line.size());
  }
  for (const WordRule& rule : words.prefixes) {
    const Text line = Text(rule.word) + u"1";
    const auto spans = ScriptLineSpans(line);
    ASSERT_FALSE(spans.empty()) << ToUtf8(line);
    EXPECT_EQ(spans[0].kind, SpanKind::Statement);
    EXPECT_EQ(spans[0].length, TextView(rule.word).size());
  }
}

}  // namespace
}  // namespace zorvane
