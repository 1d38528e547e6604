// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Output windows and script files, one statement at a time; files go to a fresh directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>

#include "engine/functions.h"
#include "script/run_state.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

// Fixture for the statements run one by one without a script loop: each test calls them on one
// RunState, then reads back the fake host's windows, the state's tables, or the files left on
// disk.
class Output : public ::testing::Test {
 protected:
  // The random suffix keeps test processes running side by side out of each other's files.
  // scriptFolder has to be set before a test opens anything, because relative file names are
  // resolved against it.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zorvane-output-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    CurrentState().scriptWrites.scriptFolder = dir;
  }
  // Outputs are closed first, so no file in the directory is still open when it is removed.
  void TearDown() override {
    CloseOutputs(state);
    fs::remove_all(dir);
  }

  // The two tables are parallel: a name and its value share an index, so both must grow together.
  void Declare(std::string_view name, double value) {
    state.tables.VarNames.push_back(FromAscii(name));
    state.tables.TmpVal.push_back(value);
  }
  // A statement reads its arguments from tmpLine and reports failure by leaving kScriptErrorMarker
  // there. Each Exec overwrites that field, so a check of the marker speaks only for the latest
  // statement.
  void Exec(Statement statement, std::string_view utf8) {
    state.tmpLine = FromUtf8(utf8);
    statement(state);
  }
  // OPEN FILE with `file` inside the test directory, the script's folder.
  void OpenFile(std::string_view handle, std::string_view file, std::string_view mode = "") {
    // Without a mode the second comma is left out too: "log, r.txt" against "log, r.txt, over".
    std::string text = std::string(handle) + ", " + std::string(file);
    if (!mode.empty()) text += ", " + std::string(mode);
    Exec(StatementOpenFile, text);
  }
  // Binary mode keeps "\r\n" as two bytes. A missing file reads as "", the same as an empty one,
  // so tests that care about the difference ask fs::exists.
  std::string Contents(std::string_view file) const {
    std::ifstream in(dir / file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The temporary stream closes at the end of the statement, so the bytes are on disk before a
  // following OpenFile.
  void Write(std::string_view file, std::string_view bytes) const {
    std::ofstream(dir / file, std::ios::binary) << bytes;
  }
  // The host keeps closed windows in its list, so this gives every window opened so far, in
  // opening order.
  Text Captions() const {
    Text out;
    for (const auto& w : host.windows) out += w->caption + u"|";
    return out;
  }

  testing::TestHost host;
  // lines, result and log must stay declared above state, which is constructed from them; members
  // are built in declaration order. The tests see failure messages through log.
  ScriptLines lines{Text(1, kEnd)};
  Text result;
  Text log;
  RunState state{lines, result, log};
  fs::path dir;
};

// --- windows ---

TEST_F(Output, WindowsTakeTheFirstFreeEntryAndNumberTheirCaption) {
  Exec(StatementOpenWindow, " Stats ");
  Exec(StatementOpenWindow, "b");
  // Names are trimmed and compared without regard to case, so this closes " Stats ". That frees
  // entry 1 while "b" holds entry 2, and "c" then gets number 1 again.
  Exec(StatementCloseWindow, "STATS");
  Exec(StatementOpenWindow, "c");
  EXPECT_EQ(Captions(), u"Output Window  1: stats|Output Window  2: b|Output Window  1: c|");
  EXPECT_TRUE(host.windows[0]->closed);
  EXPECT_FALSE(host.windows[2]->closed);
  ASSERT_EQ(state.windows.size(), 2u);
  EXPECT_EQ(state.windows[0].name, u"c");
}

TEST_F(Output, OpeningAnOpenWindowAgainDoesNothing) {
  Exec(StatementOpenWindow, "a");
  Exec(StatementOpenWindow, "A");
  EXPECT_EQ(host.windows.size(), 1u);
  EXPECT_EQ(state.windows.size(), 1u);
}

TEST_F(Output, ClosingTheLastEntryShrinksTheTableByOne) {
  Exec(StatementOpenWindow, "a");
  Exec(StatementOpenWindow, "b");
  Exec(StatementCloseWindow, "a");
  EXPECT_EQ(state.windows.size(), 2u);  // a middle entry is only freed
  Exec(StatementCloseWindow, "b");
  EXPECT_EQ(state.windows.size(), 1u);  // the free entry 1 stays
  // An unknown name is ignored. Entry 1 is still free, so "c" reuses it instead of adding an entry
  // 2.
  Exec(StatementCloseWindow, "nothing");
  Exec(StatementOpenWindow, "c");
  EXPECT_EQ(host.windows.back()->caption, u"Output Window  1: c");
}

// One row per PRINT line. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct PrintCase {
  const char* name;
  bool newLine;
  const char* text;
  const char* shown;
};

class Prints : public Output, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(Prints, AppendTheEvaluatedTextToTheWindow) {
  const PrintCase& c = GetParam();
  Declare("hp", 12);
  // Queues a 4 as the next d6 face; only the row with dice uses it.
  host.Faces(6, {4});
  Exec(StatementOpenWindow, "a");
  // Text already in the window shows that printing appends: a replacing print would lose "before
  // ".
  host.windows[0]->text = u"before ";
  Exec(c.newLine ? StatementPrintNl : StatementPrint, c.text);
  EXPECT_EQ(host.windows[0]->text, u"before " + FromAscii(c.shown));
}

// The target before the first comma is trimmed and matched without case; the rest is evaluated.
// With no comma the whole line is the target and the text is empty, so PrintNl still adds its line
// end. A target that is not open gets nothing, not even that.
INSTANTIATE_TEST_SUITE_P(
    Output, Prints,
    ::testing::Values(PrintCase{"QuotedTextAndVariable", false, "A , \"Total: \" hp", "Total: 12"},
                      PrintCase{"ExpressionWithLineEnd", true, "a, 2+3", "5\r\n"},
                      PrintCase{"DiceBetweenQuotes", false, "a, \"x\" 1d6 \"y\"", "x4y"},
                      PrintCase{"NoCommaPrintsNothing", false, "a", ""},
                      PrintCase{"NoCommaLineEndOnly", true, "a", "\r\n"},
                      PrintCase{"OnlyTheFirstCommaSplits", false, "a, \"1,2\"", "1,2"},
                      PrintCase{"OtherTargetIgnored", true, "b, 1", ""}),
    [](const ::testing::TestParamInfo<PrintCase>& row) { return std::string(row.param.name); });

// The window is handed each piece once: a long output is not written again with every line.
TEST_F(Output, PrintHandsTheWindowOnlyTheNewText) {
  Exec(StatementOpenWindow, "a");
  for (int i = 0; i < 2000; ++i) Exec(StatementPrintNl, "a, \"line\"");
  // Each line is "line" plus "\r\n", 6 units, so 12000 in all. Handing over the whole text each
  // time would make the count 6 * (1 + ... + 2000), about 12 million.
  EXPECT_EQ(host.windows[0]->text.size(), 2000u * 6);
  EXPECT_EQ(host.windows[0]->handed, host.windows[0]->text.size());
}

TEST_F(Output, ClearWindowEmptiesOnlyANamedWindow) {
  Exec(StatementOpenWindow, "a");
  Exec(StatementPrint, "a, 1");
  Exec(StatementClearWindow, "b");
  EXPECT_EQ(host.windows[0]->text, u"1");
  Exec(StatementClearWindow, " A");
  EXPECT_EQ(host.windows[0]->text, u"");
}

TEST_F(Output, CloseOutputsClosesEveryWindowAndFile) {
  Exec(StatementOpenWindow, "a");
  Exec(StatementOpenWindow, "b");
  OpenFile("f", "f.txt");
  Exec(StatementPrint, "f, 7");
  // An empty return means that no file failed to write.
  EXPECT_EQ(CloseOutputs(state), u"");
  EXPECT_TRUE(host.windows[0]->closed);
  EXPECT_TRUE(host.windows[1]->closed);
  EXPECT_TRUE(state.windows.empty());
  EXPECT_TRUE(state.files.empty());
  EXPECT_EQ(Contents("f.txt"), "7");
}

// --- files ---

TEST_F(Output, OpenFileAppendsUnlessTheModeSaysOverwrite) {
  Write("r.txt", "old\r\n");
  OpenFile("log", "r.txt");
  Exec(StatementPrintNl, "log, 1+1");
  Exec(StatementCloseFile, "log");
  EXPECT_EQ(Contents("r.txt"), "old\r\n2\r\n");

  // An unknown mode is no error; it appends, as no mode does.
  OpenFile("log", "r.txt", "nonsense");
  Exec(StatementPrint, "log, 3");
  Exec(StatementCloseFile, "log");
  EXPECT_EQ(Contents("r.txt"), "old\r\n2\r\n3");

  // The second pass starts with "4" in the file, so appending by mistake would give "44".
  for (const char* mode : {" OVER ", "overwrite"}) {
    OpenFile("LOG", "r.txt", mode);
    Exec(StatementPrint, "log, 4");
    Exec(StatementCloseFile, "log");
    EXPECT_EQ(Contents("r.txt"), "4") << mode;
  }
  EXPECT_TRUE(state.files.empty());
  EXPECT_NE(state.tmpLine, kScriptErrorMarker);
}

TEST_F(Output, FileNameKeepsItsCase) {
  OpenFile("out", "Results.TXT");
  Exec(StatementPrint, "out, 1");
  CloseOutputs(state);
  EXPECT_EQ(Contents("Results.TXT"), "1");
  // Handles are folded to lower case but file names are not. This check relies on a file system
  // that tells case apart.
  EXPECT_FALSE(fs::exists(dir / "results.txt"));
}

TEST_F(Output, FilesGetUtf8AndShareANameWithAWindow) {
  OpenFile("a", "a.txt");
  Exec(StatementOpenWindow, "a");
  // One PRINT reaches both the window and the file named "a". The window gets UTF-16, where each
  // accented letter is one unit; the file gets two bytes for it.
  Exec(StatementPrintNl, "a, \"\xC3\xA9t\xC3\xA9 \" 2");
  EXPECT_EQ(host.windows[0]->text, u"\u00e9t\u00e9 2\r\n");
  CloseOutputs(state);
  EXPECT_EQ(Contents("a.txt"), "\xC3\xA9t\xC3\xA9 2\r\n");
}

TEST_F(Output, AnOpenHandleKeepsItsFile) {
  OpenFile("h", "first.txt");
  // A handle already open makes the statement do nothing: second.txt is not even created, and
  // "over" does not empty first.txt.
  OpenFile("h", "second.txt", "over");
  Exec(StatementPrint, "h, 5");
  CloseOutputs(state);
  EXPECT_EQ(Contents("first.txt"), "5");
  EXPECT_FALSE(fs::exists(dir / "second.txt"));
}

// A second handle on a file already open would write over the first handle's text; it fails as
// a file that cannot be opened does, whatever name reaches the file, and leaves the file alone.
TEST_F(Output, ASecondHandleOnAnOpenFileFails) {
  fs::create_directories(dir / "sub");
  // The link dangles until the first pass creates x.txt. The "sub" folder must exist too, or
  // "sub/../x.txt" would not resolve.
  fs::create_symlink(dir / "x.txt", dir / "link.txt");
  const std::string sameFile[] = {"x.txt", "sub/../x.txt", "link.txt"};
  for (const std::string& name : sameFile) {
    SCOPED_TRACE(name);
    // Overwriting gives every pass an empty file, so the "1" expected below comes from this pass
    // alone.
    OpenFile("a", "x.txt", "over");
    Exec(StatementPrint, "a, 1");
    // Old text in log shows that the failure message replaces it and is not added to it.
    log = u"earlier";
    OpenFile("b", name, "over");
    EXPECT_EQ(state.tmpLine, kScriptErrorMarker);
    EXPECT_EQ(log, kOpenFileFailure);
    EXPECT_EQ(state.files.size(), 1u);
    CloseOutputs(state);
    EXPECT_EQ(Contents("x.txt"), "1");
  }
  // Once closed, the file may be opened under another handle.
  OpenFile("a", "x.txt");
  Exec(StatementCloseFile, "a");
  OpenFile("b", "x.txt");
  Exec(StatementPrint, "b, 2");
  CloseOutputs(state);
  // The loop left "1" in the file, and handle "b" appends its "2".
  EXPECT_EQ(Contents("x.txt"), "12");
}

TEST_F(Output, CloseFileFreesItsEntryForTheNextFile) {
  OpenFile("a", "a.txt");
  OpenFile("b", "b.txt");
  Exec(StatementCloseFile, "a");
  Exec(StatementCloseFile, "zzz");
  // Entry 1 is freed but stays, with an empty name, because "b" sits behind it. Closing "b" later,
  // as the last entry, does shrink the table.
  ASSERT_EQ(state.files.size(), 2u);
  EXPECT_EQ(state.files[0].name, u"");
  OpenFile("c", "c.txt");
  EXPECT_EQ(state.files[0].name, u"c");
  Exec(StatementCloseFile, "b");
  EXPECT_EQ(state.files.size(), 1u);
}

TEST_F(Output, OpenFileFailuresStopTheRunWithTheOpenFileMessage) {
  const std::string missingDir = (dir / "no" / "such" / "x.txt").string();
  // A NUL would cut the name short, and the text would go to another file.
  const std::string withNul = "log, " + (dir / "x.txt").string() + std::string(1, '\0') + "y";
  // In order: no comma, an empty handle, an empty file name, an empty name before a mode, a folder
  // that does not exist, and a name with a NUL inside.
  for (const std::string& text : {std::string("log"), std::string(" , x.txt"), std::string("log, "),
                                  std::string("log,  , over"), "log, " + missingDir, withNul}) {
    SCOPED_TRACE(text);
    log = u"earlier";
    Exec(StatementOpenFile, text);
    EXPECT_EQ(state.tmpLine, kScriptErrorMarker);
    EXPECT_EQ(log, u"Error trying to open file.\r\nCheck your Open File line");
    EXPECT_TRUE(state.files.empty());
  }
  // The failed opens must not leave a file behind, not even under the part of the name before the
  // NUL.
  EXPECT_TRUE(fs::is_empty(dir));
}

// A FIFO would hold the run (and the window) until a reader came, a folder cannot be written:
// both fail at once. A character device is written as a file is.
TEST_F(Output, OpenFileTakesRegularFilesAndCharacterDevicesOnly) {
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directories(dir / "folder");
  for (const char* name : {"pipe", "folder"}) {
    SCOPED_TRACE(name);
    OpenFile("log", name);
    EXPECT_EQ(state.tmpLine, kScriptErrorMarker);
    EXPECT_EQ(log, kOpenFileFailure);
    EXPECT_TRUE(state.files.empty());
  }
  state.tmpLine.clear();
  // An absolute name is taken as it is, not placed under the script folder.
  Exec(StatementOpenFile, "null, /dev/null");
  EXPECT_NE(state.tmpLine, kScriptErrorMarker);
  EXPECT_EQ(state.files.size(), 1u);
}

// /dev/full accepts the open and fails every write with "no space left".
class FullDevice : public Output {
 protected:
  // The skip returns before the base SetUp, and the test body is then not run.
  void SetUp() override {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Output::SetUp();
  }
};

TEST_F(FullDevice, CloseFileReportsTextThatCouldNotBeWritten) {
  Exec(StatementOpenFile, "f, /dev/full");
  ASSERT_NE(state.tmpLine, kScriptErrorMarker);
  Exec(StatementPrintNl, "f, 1");
  // A short text can sit in a buffer, so the write error may first show on closing. The entry is
  // freed all the same.
  Exec(StatementCloseFile, "f");
  EXPECT_EQ(state.tmpLine, kScriptErrorMarker);
  EXPECT_EQ(log, u"Error: No space left on device\r\nwriting to file f");
  EXPECT_TRUE(state.files.empty());
}

TEST_F(FullDevice, CloseOutputsReportsTextThatCouldNotBeWritten) {
  Exec(StatementOpenFile, "f, /dev/full");
  Exec(StatementPrint, "f, 1");
  // Here the message is the return value, where CloseFile puts it in log and sets the marker.
  EXPECT_EQ(CloseOutputs(state), u"Error: No space left on device\r\nwriting to file f");
  EXPECT_TRUE(state.files.empty());
}

TEST_F(FullDevice, PrintStopsTheRunOnceAWriteFails) {
  Exec(StatementOpenFile, "f, /dev/full");
  const std::string text = "f, \"" + std::string(4096, 'x') + "\"";
  int prints = 0;
  // Pieces of 4096 characters soon outgrow any modest buffer, so a PRINT itself meets the error.
  // The cap of 1000 prints, about 4 MB, ends the loop if none does, and the marker check below
  // then fails.
  while (state.tmpLine != kScriptErrorMarker && prints < 1000) {
    Exec(StatementPrint, text);
    ++prints;
  }
  EXPECT_EQ(state.tmpLine, kScriptErrorMarker);
  EXPECT_EQ(log, u"Error: No space left on device\r\nwriting to file f");
}

}  // namespace
}  // namespace zorvane
