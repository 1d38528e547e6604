// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "settings/definitions_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/gtest_text.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

// Tests here put files of exact bytes into a fresh temporary directory, pass their paths to
// ReadDefinitionsFile or FileMissing, and check what comes back. A read adds to state shared by
// the whole process: definitions land in CurrentDieTables(), other lines in
// CurrentSettings().AlwaysAddItems. Tests that read several files in a loop therefore reset that
// state before each case. The Read helper expects success, so the test of a failing read calls
// ReadDefinitionsFile itself.
const std::string kHeader =
    "; This file contains the Die Definitions and Always Add items\r\n"
    "; that you have defined for Zorvane, so don't delete it!\r\n";

class DefinitionsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zorvane-defs-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer,
    // and pattern holds the real path afterwards. A failed ASSERT here keeps GoogleTest from
    // running the test body.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error_code, a failed removal does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the path is returned. Opening truncates, which lets loop cases reuse one file name.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Reads the file and expects it to be accepted.
  void Read(const std::string& path) {
    // The seed text proves that a successful read clears the error rather than merely leaving it
    // alone.
    std::string error = "untouched";
    EXPECT_TRUE(ReadDefinitionsFile(path, error)) << error;
    EXPECT_EQ(error, "");
  }

  static const std::vector<Text>& Items() { return CurrentSettings().AlwaysAddItems; }

  fs::path dir_;
};

// A byte order mark left on the first line would hide its ";" and turn the header into an item.
// The last case shows that a commented-out define line defines nothing.
TEST_F(DefinitionsFileTest, FilesWithoutItemsGiveNothing) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"header only", kHeader},
      {"header behind a byte order mark", "\xEF\xBB\xBF" + kHeader},
      {"blank and comment lines", "\r\n   \r\n;define dF = -1 to 1\r\n  ; 3d6\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentState().Reset();
    Read(Write("zorvane.def", c.bytes));
    EXPECT_TRUE(CurrentDieTables().ranges.empty());
    EXPECT_TRUE(CurrentDieTables().lists.empty());
    EXPECT_TRUE(Items().empty());
  }
}

TEST_F(DefinitionsFileTest, DefineLinesInAnyCaseAndWithCommentsAreDefinitions) {
  Read(Write("zorvane.def", kHeader + "Define dF = 1 to -1 ; fudge dice\r\n"
                                      "DEFINE d% = 10, 20, 30;percent\r\n"
                                      "  define D10 = 0 to 9  \r\n"));
  // The bounds "1 to -1" come back as Lo -1 and Hi 1, so they are put in order. D10 is expected
  // ahead of dF although its line comes later in the file.
  const auto& ranges = CurrentDieTables().ranges;
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].Name, u"D10");
  EXPECT_EQ(ranges[0].Lo, 0);
  EXPECT_EQ(ranges[0].Hi, 9);
  EXPECT_EQ(ranges[1].Name, u"dF");
  EXPECT_EQ(ranges[1].Lo, -1);
  EXPECT_EQ(ranges[1].Hi, 1);
  const auto& lists = CurrentDieTables().lists;
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].Name, u"d%");
  EXPECT_EQ(lists[0].Dice, u"10, 20, 30");
  EXPECT_TRUE(Items().empty());
}

TEST_F(DefinitionsFileTest, AlwaysAddItemsKeepTheFirstSpellingOfEqualItems) {
  CurrentSettings().AlwaysAddItems.push_back(u"2d8");  // read earlier, from the legacy file
  // Items are compared without regard to case, after the comment and outer blanks are cut: "
  // 4DF+1" equals "4dF+1". "2D8" is dropped because of the entry that was there before the read,
  // so the check covers the whole list and not just this file.
  Read(Write("zorvane.def", kHeader + "3d6\r\n"
                                      "4dF+1 ; with a comment\r\n"
                                      "3D6\r\n"
                                      "  4DF+1\r\n"
                                      "2D8\r\n"
                                      "defined 3d6\r\n"));
  // "defined 3d6" begins with "define", so it is a define line, one without "=", which the
  // parser ignores.
  EXPECT_EQ(Items(), (std::vector<Text>{u"2d8", u"3d6", u"4dF+1"}));
}

TEST_F(DefinitionsFileTest, EveryKindOfLineEndEndsALine) {
  // The text mixes LF, lone CR, CR LF and LF CR, and its last line has no line end at all. No pair
  // of line-end characters may leave an empty item between the others.
  Read(Write("zorvane.def", "define dA = 1 to 2\nfirst\rsecond\r\nthird\n\rfourth"));
  ASSERT_EQ(CurrentDieTables().ranges.size(), 1u);
  EXPECT_EQ(CurrentDieTables().ranges[0].Name, u"dA");
  EXPECT_EQ(Items(), (std::vector<Text>{u"first", u"second", u"third", u"fourth"}));
}

// The encoding is chosen once for the whole file. In the second case E9, FF and 80 are not valid
// UTF-8 where they stand, so even the well-formed pair C3 A9 is read as two characters. The letter
// e is written \x65 because a plain "e" after \xA9 would be taken as another hex digit.
TEST_F(DefinitionsFileTest, TextIsUtf8OrElseWindows1252) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Text> items;
    const char16_t* dieName;
  } cases[] = {
      {"valid UTF-8",
       "define d\xC3\xA9 = 1 to 2\r\n3d6 \xC3\xA9p\xC3\xA9\x65\r\n",
       {u"3d6 \u00E9p\u00E9e"},
       u"d\u00E9"},
      {"one byte that is not UTF-8 makes the whole file Windows-1252",
       "define d\xE9 = 1 to 2\r\n3d6 \xC3\xA9p\xC3\xA9\x65\r\n2d\xFF \x80\r\n",
       {u"3d6 \u00C3\u00A9p\u00C3\u00A9e", u"2d\u00FF \u20AC"},
       u"d\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the reset, the items of the first case would still be in the list when the second is
    // compared.
    CurrentState().Reset();
    Read(Write("zorvane.def", c.bytes));
    EXPECT_EQ(Items(), c.items);
    ASSERT_EQ(CurrentDieTables().ranges.size(), 1u);
    EXPECT_EQ(CurrentDieTables().ranges[0].Name, c.dieName);
  }
}

TEST_F(DefinitionsFileTest, AFileThatCannotBeReadIsAFailure) {
  // A directory under the file's name makes the read fail, even for a user whom file permissions
  // do not stop. It must survive the failure.
  const fs::path folder = dir_ / "zorvane.def";
  fs::create_directory(folder);
  std::string error;
  EXPECT_FALSE(ReadDefinitionsFile(folder.string(), error));
  EXPECT_EQ(error, folder.string() + ": Is a directory");
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(DefinitionsFileTest, AnOverflowingDefinitionIsSkippedAndReadingGoesOn) {
  // 99999999999 is beyond the 32-bit maximum of 2147483647. Read also checks that the skipped line
  // is not reported as an error.
  Read(Write("zorvane.def", "define dX = 1 to 99999999999\r\ndefine dY = 1 to 2\r\n3d6\r\n"));
  ASSERT_EQ(CurrentDieTables().ranges.size(), 1u);
  EXPECT_EQ(CurrentDieTables().ranges[0].Name, u"dY");
  EXPECT_EQ(Items(), (std::vector<Text>{u"3d6"}));
}

TEST_F(DefinitionsFileTest, AnEmptyFileIsDeletedAndSkipped) {
  const std::string path = Write("zorvane.def", "");
  ASSERT_TRUE(fs::exists(path));
  // FileMissing has a side effect: it deletes an empty file and then reports it missing.
  EXPECT_TRUE(FileMissing(path));
  EXPECT_FALSE(fs::exists(path));

  const std::string again = Write("again.def", "");
  // The same deletion happens through ReadDefinitionsFile, which still counts as a success.
  Read(again);
  EXPECT_FALSE(fs::exists(again));
  EXPECT_TRUE(Items().empty());
}

TEST_F(DefinitionsFileTest, AMissingFileIsSkipped) {
  const std::string path = (dir_ / "absent.def").string();
  Read(path);
  EXPECT_TRUE(Items().empty());
  EXPECT_TRUE(CurrentDieTables().ranges.empty());
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(DefinitionsFileTest, FileMissingProbesOnlyRegularFilesAndPathsNotStartingWithADot) {
  const std::string present = Write("present.def", "3d6\r\n");
  EXPECT_FALSE(FileMissing(present));
  EXPECT_TRUE(fs::exists(present));

  // A path whose first "." is its first character counts as missing without a probe.
  const fs::path saved = fs::current_path();
  // The working directory is moved so that "./present.def" names a file that exists; the result
  // then comes from the leading dot alone. It belongs to the whole process, so it is put back
  // before TearDown removes the directory.
  fs::current_path(dir_);
  EXPECT_TRUE(FileMissing("./present.def"));
  fs::current_path(saved);
  EXPECT_TRUE(fs::exists(present));

  const fs::path subdir = dir_ / "sub.def";
  fs::create_directory(subdir);
  // A directory counts as missing too, but unlike an empty file it is not deleted.
  EXPECT_TRUE(FileMissing(subdir.string()));
  EXPECT_TRUE(fs::is_directory(subdir));

  EXPECT_TRUE(FileMissing(""));
  // An empty device counts as missing but is never deleted.
  EXPECT_TRUE(FileMissing("/dev/null"));
  EXPECT_TRUE(fs::exists("/dev/null"));
}

}  // namespace
}  // namespace zorvane
