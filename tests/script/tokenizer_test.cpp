// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "evaluate/number.h"
#include "script/script.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

// A tokenized line written for reading: "[code]argument", or "[-]text" for a line left without
// a code (its first character is ordinary text).
std::string Show(const Text& line) {
  // No row in kLines expects "[]", because a tokenized line has at least its code character; the
  // brackets alone would expose a line left with nothing at all.
  if (line.empty()) return "[]";
  const int code = line[0];
  // The first character is read as a code when it is at most 37 or exactly 255, so "foo" (f is
  // 102) shows as "[-]foo". Text without a code that began with a space (32) or a quote (34) would
  // show as a code, so a row for the "[-]" form needs a first character above 37 other than 255.
  if (code <= 37 || code == 255) return "[" + std::to_string(code) + "]" + ToUtf8(line.substr(1));
  return "[-]" + ToUtf8(line);
}

// The name becomes part of the test's name, so GoogleTest needs it unique within the table and
// made of letters, digits or underscores. The expected text is in the notation of Show.
struct Row {
  const char* name;
  const char* source;
  const char* expected;
};

// One source line, followed by the blank line that every split script ends with.
const Row kLines[] = {
    {"AssignmentKeepsWholeLine", "x = 3d6", "[0]x = 3d6"},
    {"KeywordIgnoresCase", "IF x > 3", "[1]x > 3"},
    {"RestIsTrimmed", "for   i = 1 to 3  ", "[3]i = 1 to 3"},
    {"CommentCut", "var x ; counter", "[7]x"},
    {"CommentOnlyLine", "; nothing here", "[255]"},
    {"SemicolonInQuotesStillCuts", "print w, \"a;b\"", "[34]w, \"a"},
    {"TabsAreSpaces", "var\tx", "[7]x"},
    {"Label", ":Start", "[255]"},
    {"EndIfTwoWords", "end if", "[2]"},
    {"EndSelectTwoWords", "End Select", "[20]"},
    {"EndOtherKeepsRestWithoutCode", "end foo", "[-]foo"},
    {"EndAlone", "end", "[14]"},
    {"NextWithTextIsUnrecognised", "next i", "[0]next i"},
    {"EndIfWithTextIsUnrecognised", "endif x", "[0]endif x"},
    {"PauseWithTextIsUnrecognised", "pause 3", "[0]pause 3"},
    {"DieWithoutEqualsIgnored", "die 3d6", "[255]"},
    {"DieSpacedEquals", "die = 3d6", "[8]3d6"},
    {"DieWordEquals", "die= 3d6", "[8]3d6"},
    {"DieOneWord", "DIE=3d6", "[8]3d6"},
    {"DieOneWordThenMore", "die=3d6 + 2", "[0]die=3d6 + 2"},
    {"DieAloneIsUnrecognised", "die", "[0]die"},
    {"CaseIs", "case is > 3", "[22]> 3"},
    {"CaseIsGlued", "case is>3", "[22]>3"},
    {"CaseIsOneWord", "caseis >= 2", "[22]>= 2"},
    {"CaseValues", "case 1, 3 to 5", "[21]1, 3 to 5"},
    {"SelectCase", "select case x", "[19]x"},
    {"SelectPlain", "select x", "[19]x"},
    {"ExitFor", "exit for", "[5]"},
    {"ExitSelectWithText", "exit selection", "[23]"},
    {"ExitOther", "exit now", "[0]now"},
    {"ListEndTwoWords", "list end", "[25]"},
    {"ListEndOneWord", "listend", "[25]"},
    {"ListNameDropsName", "list names", "[26]s"},
    {"ListBeginTwoWords", "list begin w", "[24]w"},
    {"ListBeginOneWordAlone", "listbegin", "[24]"},
    {"ListPlain", "list w", "[26]w"},
    {"ItemAfterEquals", "item = sword", "[27]sword"},
    {"ItemOneWord", "ITEM=7", "[27]7"},
    {"ItemWordEquals", "item= axe", "[27]axe"},
    {"ItemText", "item \"big axe\"", "[27]\"big axe\""},
    {"PickList", "pick list w", "[28]w"},
    {"PickOther", "pick one", "[0]one"},
    {"OpenWindow", "open window Out", "[29]Out"},
    {"OpenFileKeepsCase", "Open File Log, C:\\Dir\\Name.TXT", "[30]Log, C:\\Dir\\Name.TXT"},
    {"CloseWindow", "close window out", "[31]out"},
    {"CloseFile", "close file log", "[32]log"},
    {"CloseWindowWithoutName", "close window", "[0]close window"},
    {"OpenOtherKind", "open door now", "[-]now"},
    {"ClearLogTwoWords", "clear log", "[16]"},
    {"ClearWindow", "clear window out", "[37]out"},
    {"ClearWindowGlued", "clear windowout", "[37]out"},
    {"ClearOther", "clear the way", "[-]the way"},
    {"ClearLogOneWord", "ClearLog", "[16]"},
    {"Display", "display", "[11]"},
    {"BreakOnOff", "breakoff", "[13]"},
    {"LogOn", "logon", "[17]"},
    {"LogOff", "logoff", "[18]"},
    {"Time", "time", "[15]"},
    {"Pause", "PAUSE", "[36]"},
    {"Echo", "echo hello", "[33]hello"},
    {"PrintNl", "printnl w, 2+3", "[35]w, 2+3"},
    {"Define", "define dF=-1 to 1", "[10]dF=-1 to 1"},
    {"Get", "get x, \"How many?\"", "[6]x, \"How many?\""},
    {"UnknownWord", "foo", "[0]foo"},
    {"ElseIsPlainText", "else", "[0]else"},
};

class TokenizerLine : public ::testing::TestWithParam<Row> {};

// Unrecognised words are no failure: "foo" gets code 0 and "end foo" gets none, yet the result
// stays empty and the host receives no message.
TEST_P(TokenizerLine, Tokenizes) {
  testing::TestHost host;
  // The empty second line takes the END code 14, so the line under test is never the last one and
  // shows its own code: a lone comment gives 255.
  ScriptLines lines{FromAscii(GetParam().source), Text()};
  Text result;
  TokenizeScript(lines, result);
  EXPECT_EQ(result, u"");
  EXPECT_EQ(Show(lines[0]), GetParam().expected);
  EXPECT_EQ(Show(lines[1]), "[14]");
  EXPECT_TRUE(host.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, TokenizerLine, ::testing::ValuesIn(kLines),
                         [](const auto& row) { return std::string(row.param.name); });

// Adds no closing blank line, unlike SplitScriptText: a caller that wants END must list a final ""
// itself.
ScriptLines Lines(std::initializer_list<const char*> source) {
  ScriptLines lines;
  for (const char* s : source) lines.push_back(FromAscii(s));
  return lines;
}

// Position decides what a blank line becomes. Of the two blanks at the end, index 3 gets 255 and
// only index 4, the last, gets 14.
TEST(Tokenizer, BlankLinesAreNothingAndTheLastBlankIsEnd) {
  testing::TestHost host;
  ScriptLines lines = Lines({"", "   ", "var x", "", ""});
  Text result;
  TokenizeScript(lines, result);
  EXPECT_EQ(Show(lines[0]), "[255]");
  EXPECT_EQ(Show(lines[1]), "[255]");
  EXPECT_EQ(Show(lines[3]), "[255]");
  EXPECT_EQ(Show(lines[4]), "[14]");
  // A last line that is not blank stays as it is.
  ScriptLines noBlank = Lines({"var x"});
  TokenizeScript(noBlank, result);
  EXPECT_EQ(Show(noBlank[0]), "[7]x");
  // Every line yields once.
  EXPECT_EQ(host.yields, 6);
}

TEST(Tokenizer, GotoResolvesToTheFirstLabelIgnoringCase) {
  testing::TestHost host;
  // Targets are stored as line numbers counted from 1. "goto START" finds ":Start" at index 3 and
  // becomes 4; "goto a" finds ":a" at index 2 and becomes 3, not the 6 of the later duplicate.
  ScriptLines lines = Lines({"goto START", "var x", ":a", ":Start", "goto a", ":a", ""});
  Text result;
  TokenizeScript(lines, result);
  EXPECT_EQ(result, u"");
  EXPECT_EQ(Show(lines[0]), "[9]4");
  EXPECT_EQ(Show(lines[4]), "[9]3");
  EXPECT_TRUE(host.messages.empty());
}

TEST(Tokenizer, MissingLabelStopsAtTheFirstUnresolvedGoto) {
  // An initializer_list only refers to its array, which here lives as long as the table declared
  // below. A Case copied out of this test would be left with a dangling source.
  struct Case {
    const char* name;
    std::initializer_list<const char*> source;
    const char* message;
  };
  const Case cases[] = {
      {"SpacedColonIsNoLabel", {": start", "goto start", ""}, "Label for GOTO not found at line 2"},
      {"ColonIsNotPartOfTheName",
       {":start", "x = 1", "goto :start", ""},
       "Label for GOTO not found at line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case starts with no messages, so the count of one belongs to this case
    // alone.
    testing::TestHost host;
    ScriptLines lines = Lines(c.source);
    Text result;
    TokenizeScript(lines, result);
    EXPECT_EQ(result, u"<error>");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, FromAscii(c.message));
    EXPECT_EQ(host.messages[0].title, u"Zorvane");
  }
  // Later GOTO lines keep their label names.
  testing::TestHost host;
  ScriptLines lines = Lines({"goto nowhere", ":b", "goto b", ""});
  Text result;
  TokenizeScript(lines, result);
  EXPECT_EQ(Show(lines[2]), "[9]b");
  EXPECT_EQ(host.messages.size(), 1u);
}

// Checks both sides of the limit: one line more than kMaxScriptLines is refused with a message,
// exactly that many pass and end in END.
TEST(Tokenizer, TooManyLinesIsRefused) {
  testing::TestHost host;
  ScriptLines lines(kMaxScriptLines + 1);
  Text result;
  TokenizeScript(lines, result);
  EXPECT_EQ(result, u"<error>");
  EXPECT_EQ(host.messages.size(), 1u);
  ScriptLines most(kMaxScriptLines);
  // Drops the "<error>" of the refused script, so that the check below speaks for the second call
  // only.
  result.clear();
  TokenizeScript(most, result);
  EXPECT_EQ(result, u"");
  EXPECT_EQ(Show(most.back()), "[14]");
}

// Hostile input: every code unit, long lines; the tokenizer never fails and keeps one line per
// source line.
TEST(Tokenizer, RandomTextNeverBreaksIt) {
  testing::TestHost host;
  // The fixed seed gives the same lines on each run, so a failure can be repeated.
  Generator generator(7);
  ScriptLines lines;
  for (int i = 0; i < 2000; ++i) {
    Text line;
    // Every 97th line, from i = 0 to i = 1940, is 30000 characters long, 21 lines in all; the
    // others stay short.
    const int length = i % 97 == 0 ? 30000 : static_cast<int>(generator.NextUniform() * 40);
    for (int k = 0; k < length; ++k) {
      const float u = generator.NextUniform();
      // Mostly the characters the rules look at, sometimes any code unit.
      static const char16_t kPicks[] = u" :;=\t\"ediflstaopcwnr";
      // Scales u from 0..0.8 to an index into the 20 picks: u = 0.1 gives 2.5, so index 2, the
      // semicolon. The remainder keeps an index rounded up to 20 off the string's closing zero.
      // Adding a pick means changing both 20s.
      line += u < 0.8f ? kPicks[static_cast<int>(u / 0.8f * 20) % 20]
                       : static_cast<char16_t>(generator.NextUniform() * 65535);
    }
    lines.push_back(line);
  }
  lines.emplace_back();
  Text result;
  TokenizeScript(lines, result);
  // 2000 random lines and the blank one. The count must hold because GOTO targets and messages
  // refer to lines by position; a dropped line would shift all that follow.
  EXPECT_EQ(lines.size(), 2001u);
  EXPECT_EQ(Show(lines.back()), "[14]");
  for (const Text& line : lines) EXPECT_EQ(Find(line, u'\t'), kNoPos);
}

// The replacement is in place and one for one, without widening to tab stops: six characters stay
// six.
TEST(ReplaceTabs, EveryTabBecomesOneSpace) {
  Text line = u"\t\ta\tb\t";
  ReplaceTabs(line);
  EXPECT_EQ(line, u"  a b ");
}

struct SplitRow {
  const char* name;
  const char* text;
  std::vector<const char*> lines;
};

// Each result ends with exactly one empty line, which TokenizeScript later turns into END, whether
// or not the text ends with a line end. A last line of spaces is trimmed to nothing and serves as
// that line. Trimming takes spaces only, so a tab at the end survives until tokenizing.
const SplitRow kSplits[] = {
    {"Empty", "", {""}},
    {"OneLineWithoutEnd", "var x", {"var x", ""}},
    {"CrLfLines", "a\r\nb\r\n", {"a", "b", ""}},
    {"EmptyLinesKept", "a\r\n\r\nb", {"a", "", "b", ""}},
    {"RightTrimOnly", "  a  \r\n  b  ", {"  a", "  b", ""}},
    {"LastLineOfSpacesDropped", "a\r\n   ", {"a", ""}},
    {"LfAndLoneCrEndLines", "a\nb\rc\r\n", {"a", "b", "c", ""}},
    {"TabsStay", "a\t\r\n", {"a\t", ""}},
};

class SplitText : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SplitText, Splits) {
  ScriptLines expected;
  for (const char* line : GetParam().lines) expected.push_back(FromAscii(line));
  // Comparing whole vectors also catches a missing or an extra closing line.
  EXPECT_EQ(SplitScriptText(FromAscii(GetParam().text)), expected);
}

INSTANTIATE_TEST_SUITE_P(Editor, SplitText, ::testing::ValuesIn(kSplits),
                         [](const auto& row) { return std::string(row.param.name); });

// A script file's bytes as they reach the editor: every line end style, a line without its end,
// blank lines kept, UTF-8 read and a broken sequence shown as U+FFFD.
TEST(ScriptFile, ReadsEveryLineEndAndUtf8) {
  // The process id keeps test processes that run side by side from sharing one file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("read_" + std::to_string(::getpid()) + ".die");
  {
    // Binary mode writes the line ends just as given, and the enclosing block closes the stream,
    // so all bytes are in the file before it is read.
    std::ofstream file(path, std::ios::binary);
    // C3 A9 is é in UTF-8, while FF can occur in no valid sequence. A hex escape takes in every
    // hex digit that follows, so a letter from a to f right after one would change the byte.
    file << "a\r\nb\nc\rd\r\n\r\nCaf\xC3\xA9 \xFF\ne";
  }
  ScriptLines lines;
  std::string reason;
  ASSERT_TRUE(ReadScriptFile(path.string(), lines, reason)) << reason;
  // CR LF counts as one line end, so only the doubled pair after d yields an empty line. No
  // closing blank is added here, unlike in SplitScriptText.
  EXPECT_EQ(lines, (ScriptLines{u"a", u"b", u"c", u"d", u"", u"Caf\u00E9 \uFFFD", u"e"}));
  std::filesystem::remove(path);
}

TEST(ScriptFile, AFileThatCannotBeReadGivesTheReasonAndNoLines) {
  // Starts with a line in place, so the emptiness checked below proves that a failed read clears
  // what the caller held.
  ScriptLines lines{u"old"};
  std::string reason;
  EXPECT_FALSE(ReadScriptFile("/nonexistent/x.die", lines, reason));
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_TRUE(lines.empty());
  // Linux lets a folder be opened for reading and fails only the read itself, so a successful open
  // does not prove that there is a script to read.
  EXPECT_FALSE(ReadScriptFile(std::filesystem::temp_directory_path().string(), lines, reason));
  EXPECT_EQ(reason, "Is a directory");
}

}  // namespace
}  // namespace zorvane
