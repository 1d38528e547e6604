// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "settings/profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/gtest_text.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ProfileDocumentTest, GetFindsKeysAsTheProfileFunctionsDo) {
  const std::string file =
      "\xEF\xBB\xBF"
      "orphan=before any section\r\n"
      "[Flags]\r\n"
      "  OnTop =  -1  \r\n"
      "Empty=\r\n"
      "; comment=not a key\r\n"
      "Path=a=b\n"
      "Lone=cr\r"
      "[fonts]\r\n"
      "ResultsName=Courier New\r\n"
      "[FLAGS]\r\n"
      "Late=second section of the same name\r\n";
  const ProfileDocument document = ProfileDocument::Parse(file);
  struct Case {
    const char* name;
    const char16_t* section;
    const char16_t* key;
    std::optional<Text> expected;
  } cases[] = {
      {"blanks around key and value are no part of them", u"Flags", u"ontop", u"-1"},
      {"section names ignore case", u"FONTS", u"ResultsName", u"Courier New"},
      {"an empty value is present and empty", u"Flags", u"Empty", u""},
      {"the value runs from the first equals sign", u"Flags", u"Path", u"a=b"},
      {"a lone CR ends a line", u"Flags", u"Lone", u"cr"},
      {"a key of another section is absent", u"Flags", u"ResultsName", std::nullopt},
      {"only the first section of a name is searched", u"Flags", u"Late", std::nullopt},
      {"a key before any section belongs to none", u"Flags", u"orphan", std::nullopt},
      {"a comment line is not a key", u"Flags", u"; comment", std::nullopt},
      {"an absent section", u"Settings", u"DieType", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(document.Get(c.section, c.key), c.expected) << c.name;
}

TEST(ProfileDocumentTest, SetChangesOnlyTheLineItMustAndKeepsEverythingElse) {
  const std::string before =
      "; written by hand\r\n"
      "[Flags]\r\n"
      "  onTop = 0 ; old\r\n"
      "Other=keep\r\n"
      "\r\n"
      "[Mine]\r\n"
      "x=1\r\n";
  struct Case {
    const char* name;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    std::string after;
  } cases[] = {
      {"a known key keeps its line and the file's spelling", u"flags", u"OnTop", u"-1",
       "; written by hand\r\n[Flags]\r\nonTop=-1\r\nOther=keep\r\n\r\n[Mine]\r\nx=1\r\n"},
      {"a new key follows the section's last non-blank line", u"Flags", u"SeeAll", u"0",
       "; written by hand\r\n[Flags]\r\n  onTop = 0 ; old\r\nOther=keep\r\nSeeAll=0\r\n\r\n"
       "[Mine]\r\nx=1\r\n"},
      {"a new section goes at the end with no blank line", u"Fonts", u"ResultsSize", u" 8.25",
       "; written by hand\r\n[Flags]\r\n  onTop = 0 ; old\r\nOther=keep\r\n\r\n[Mine]\r\nx=1\r\n"
       "[Fonts]\r\nResultsSize= 8.25\r\n"},
  };
  for (const Case& c : cases) {
    ProfileDocument document = ProfileDocument::Parse(before);
    document.Set(c.section, c.key, c.value);
    EXPECT_EQ(document.Serialize(), c.after) << c.name;
  }
}

TEST(ProfileDocumentTest, TextIsUtf8BothWays) {
  ProfileDocument document;
  document.Set(u"Fonts", u"ResultsName", u"Gr\u00fc\u00dfe \U0001F3B2");
  const std::string bytes = document.Serialize();
  EXPECT_EQ(bytes,
            "[Fonts]\r\nResultsName=Gr\xC3\xBC\xC3\x9F"
            "e \xF0\x9F\x8E\xB2\r\n");
  EXPECT_EQ(ProfileDocument::Parse(bytes).Get(u"fonts", u"resultsname"),
            Text(u"Gr\u00fc\u00dfe \U0001F3B2"));
}

// A file that is not valid UTF-8 is Windows-1252, and every one of its bytes comes back as it
// was: the lines the program does not change keep their bytes, its own values follow the file.
TEST(ProfileDocumentTest, AFileThatIsNotUtf8IsWindows1252AndKeepsItsBytes) {
  std::string everyHighByte;
  for (int b = 0x80; b <= 0xFF; ++b) everyHighByte.push_back(static_cast<char>(b));
  const std::string before =
      "[Mine]\r\nall=" + everyHighByte + "\r\n[Fonts]\r\nResultsName=Caf\xE9\r\n";
  ProfileDocument document = ProfileDocument::Parse(before);
  EXPECT_EQ(document.Get(u"Fonts", u"ResultsName"), Text(u"Caf\u00E9"));
  const Text all = document.Get(u"Mine", u"all").value_or(Text());
  ASSERT_EQ(all.size(), 128u);
  EXPECT_EQ(all[0x80 - 0x80], u'\u20AC');  // euro sign
  EXPECT_EQ(all[0x81 - 0x80], u'\u0081');  // undefined in the code page: the C1 control
  EXPECT_EQ(all[0x9F - 0x80], u'\u0178');
  EXPECT_EQ(all[0xFF - 0x80], u'\u00FF');
  EXPECT_EQ(document.Serialize(), before);

  document.Set(u"Fonts", u"ScriptName", u"\u00C9t\u00E9 \u2022");
  EXPECT_EQ(document.Serialize(), before + "ScriptName=\xC9t\xE9 \x95\r\n");

  // A character the code page lacks turns the whole file into UTF-8, every line still meaning
  // what it meant.
  document.Set(u"Fonts", u"OutputName", u"\u6F22");
  const std::string utf8 = document.Serialize();
  EXPECT_NE(utf8.find("ResultsName=Caf\xC3\xA9\r\nScriptName=\xC3\x89t\xC3\xA9 \xE2\x80\xA2\r\n"
                      "OutputName=\xE6\xBC\xA2\r\n"),
            std::string::npos);
  EXPECT_EQ(ProfileDocument::Parse(utf8).Get(u"Mine", u"all"), all);
}

// Lines held as Windows-1252 whose bytes in the code page would be valid UTF-8 (once the only
// byte that made the file Windows-1252 is gone) are written as UTF-8, so that they read back
// as what they were; lines whose bytes still are no UTF-8 keep the code page.
TEST(ProfileDocumentTest, Windows1252LinesReadBackAsTheyWere) {
  const struct {
    const char* name;
    std::vector<Text> lines;
    std::string bytes;
  } cases[] = {
      {"mark_inside", {u"a=1", u"\u00EF\u00BB\u00BF"}, "a=1\r\n\xC3\xAF\xC2\xBB\xC2\xBF\r\n"},
      {"looks_like_utf8", {u"x=\u00C3\u00A9"}, "x=\xC3\x83\xC2\xA9\r\n"},
      {"stays_windows1252", {u"x=\u00C3\u00A9", u"y=Caf\u00E9"}, "x=\xC3\xA9\r\ny=Caf\xE9\r\n"},
      {"ascii", {u"x=1"}, "x=1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = EncodeSettingsText({c.lines, TextEncoding::Windows1252, false});
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(DecodeSettingsText(bytes).lines, c.lines);
  }

  // A new font name replaces the one line that was no UTF-8; the other line keeps its meaning.
  ProfileDocument document =
      ProfileDocument::Parse("[Fonts]\r\nResultsName=Caf\xE9\r\n[Mine]\r\nx=\xC3\xA9\r\n");
  document.Set(u"Fonts", u"ResultsName", u"Arial");
  EXPECT_EQ(ProfileDocument::Parse(document.Serialize()).Get(u"Mine", u"x"), Text(u"\u00C3\u00A9"));
}

TEST(ProfileDocumentTest, AByteOrderMarkIsKeptAndIsNoPartOfTheFirstLine) {
  const std::string before = "\xEF\xBB\xBF[Flags]\r\nOnTop=0\r\n";
  ProfileDocument document = ProfileDocument::Parse(before);
  EXPECT_EQ(document.Get(u"Flags", u"OnTop"), Text(u"0"));
  EXPECT_EQ(document.Serialize(), before);
}

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHost(&host_);
    std::string pattern = (fs::temp_directory_path() / "zorvane-ini-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = (dir_ / "zorvane.ini").string();
  }
  void TearDown() override {
    SetHost(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void WriteFile(const std::string& bytes) { std::ofstream(file_, std::ios::binary) << bytes; }
  // Every entry of the directory, so that a left-over temporary file shows.
  std::vector<std::string> DirectoryEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    return names;
  }

  testing::TestHost host_;
  fs::path dir_;
  std::string file_;
};

TEST_F(IniTest, ReadIntReadsALeadingDecimalInteger) {
  WriteFile(
      "[Settings]\r\nNeg=-1\r\nZero=0\r\nPlus=+7\r\nTrail=12abc\r\nWord=abc\r\nEmpty=\r\n"
      "Huge=99999999999\r\nTiny=-99999999999\r\n");
  IniRegister(u"  Settings ", "  " + file_ + " ");
  struct Case {
    const char16_t* key;
    int expected;
  } cases[] = {
      {u"Neg", -1},    {u"Zero", 0},          {u"Plus", 7},
      {u"Trail", 12},  {u"Word", 0},          {u"Empty", 55},  // empty reads as absent
      {u"Absent", 55}, {u"Huge", 2147483647}, {u"Tiny", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(IniReadInt(c.key, 55), c.expected) << ToUtf8(c.key);
}

TEST_F(IniTest, ReadStringCutsLongValuesTo254Units) {
  const std::string longValue(300, 'x');
  // 253 units, then a surrogate pair that the cut would split.
  const std::string splitPair = std::string(253, 'y') + "\xF0\x9F\x8E\xB2" + "zz";
  WriteFile("[Settings]\r\nLong=" + longValue + "\r\nPair=" + splitPair + "\r\nEmpty=\r\n");
  IniRegister(u"Settings", file_);
  EXPECT_EQ(IniReadString(u"Long", u"d"), Text(254, u'x'));
  EXPECT_EQ(IniReadString(u"Pair", u"d"), Text(253, u'y'));
  EXPECT_EQ(IniReadString(u"Empty", u"d"), u"");
  EXPECT_EQ(IniReadString(u"Absent", u"d"), u"d");
}

TEST_F(IniTest, UnregisteredCallsShowTheLogicErrorAndTouchNothing) {
  EXPECT_EQ(IniReadInt(u"KeepNum", 10), 0);
  EXPECT_EQ(IniReadString(u"DieType", u"6"), u"");
  IniWriteInt(u"KeepNum", 3);
  IniWriteString(u"DieType", u"8");
  ASSERT_EQ(host_.messages.size(), 4u);
  for (const auto& message : host_.messages) {
    EXPECT_EQ(message.text, u"[Section] and FileName Not Registered in Private.Ini!");
    EXPECT_EQ(message.title, u"IniFile Logic Error");
  }
  EXPECT_TRUE(DirectoryEntries().empty());
}

TEST_F(IniTest, WritesOutsideAnUpdateReachTheFileAtOnce) {
  IniRegister(u"Settings", file_);
  IniWriteInt(u"KeepNum", -1);
  IniWriteString(u"DieType", u" 8");
  EXPECT_EQ(Slurp(file_), "[Settings]\r\nKeepNum=-1\r\nDieType= 8\r\n");
  EXPECT_EQ(IniTakeWriteError(), "");
}

TEST_F(IniTest, AnUpdateWritesOnceAndReadsItsOwnWrites) {
  WriteFile("[Settings]\r\nKeepNum=4\r\n");
  int writes = 0;
  SetAtomicWriteStepForTesting([&](const std::string& temp, std::string_view bytes, std::string&) {
    ++writes;
    std::ofstream(temp, std::ios::binary) << bytes;
    return true;
  });
  IniBeginUpdate(file_);
  IniRegister(u"Settings", file_);
  IniWriteInt(u"KeepNum", 9);
  IniWriteInt(u"KeepAlways", -1);
  EXPECT_EQ(IniReadInt(u"KeepNum", 0), 9);
  EXPECT_EQ(Slurp(file_), "[Settings]\r\nKeepNum=4\r\n");
  std::string error = "untouched";
  EXPECT_TRUE(IniEndUpdate(error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(Slurp(file_), "[Settings]\r\nKeepNum=9\r\nKeepAlways=-1\r\n");
}

// A write that dies half-way through (a full disk, a crash) must leave the old file whole and
// no temporary file behind.
TEST_F(IniTest, AFailedWriteLeavesTheOldFileWhole) {
  const std::string old = "[Settings]\r\nKeepNum=4\r\n[Mine]\r\nx=1\r\n";
  WriteFile(old);
  SetAtomicWriteStepForTesting(
      [](const std::string& temp, std::string_view bytes, std::string& error) {
        std::ofstream(temp, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        error = temp + ": No space left on device";
        return false;
      });

  IniRegister(u"Settings", file_);
  IniWriteInt(u"KeepNum", 9);
  EXPECT_NE(IniTakeWriteError().find("No space left on device"), std::string::npos);
  EXPECT_EQ(IniTakeWriteError(), "");  // reported once

  IniBeginUpdate(file_);
  IniWriteInt(u"KeepNum", 9);
  std::string error;
  EXPECT_FALSE(IniEndUpdate(error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos);

  EXPECT_EQ(Slurp(file_), old);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"zorvane.ini"});
}

TEST_F(IniTest, AtomicWriteReportsADirectoryThatCannotHoldTheFile) {
  std::ofstream(dir_ / "plain-file") << "x";
  std::string error;
  EXPECT_FALSE(WriteFileAtomically((dir_ / "plain-file" / "zorvane.ini").string(), "x", error));
  EXPECT_NE(error.find("zorvane.ini"), std::string::npos) << error;
}

TEST_F(IniTest, AtomicWriteKeepsTheOldFilesPermissions) {
  WriteFile("[a]\r\n");
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(file_, "[b]\r\n", error)) << error;
  EXPECT_EQ(Slurp(file_), "[b]\r\n");
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A write through a symbolic link replaces the link's final target, in the target's directory,
// and leaves the link (and every link of a chain) a link.
TEST_F(IniTest, AtomicWriteGoesThroughSymbolicLinks) {
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directory(elsewhere);
  struct Case {
    const char* name;
    std::vector<std::pair<fs::path, fs::path>> links;  // link, what it points at
    fs::path target;
  } cases[] = {
      {"absolute link", {{"zorvane.ini", elsewhere / "a.ini"}}, elsewhere / "a.ini"},
      {"relative link", {{"zorvane.ini", "elsewhere/b.ini"}}, elsewhere / "b.ini"},
      {"chain of links",
       {{"zorvane.ini", "elsewhere/link.ini"}, {"elsewhere/link.ini", "c.ini"}},
       elsewhere / "c.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [link, pointee] : c.links) fs::create_symlink(pointee, dir_ / link);
    std::ofstream(c.target, std::ios::binary) << "old";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(file_, "new", error)) << error;
    for (const auto& [link, pointee] : c.links) EXPECT_TRUE(fs::is_symlink(dir_ / link));
    EXPECT_EQ(Slurp(c.target), "new");
    EXPECT_EQ(Slurp(file_), "new");
    for (const auto& [link, pointee] : c.links) fs::remove(dir_ / link);
    fs::remove(c.target);
    EXPECT_TRUE(fs::is_empty(elsewhere));  // no temporary file left
  }
  // A link whose target does not exist yet creates the target.
  fs::create_symlink("elsewhere/new.ini", file_);
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(file_, "first", error)) << error;
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(Slurp(elsewhere / "new.ini"), "first");
}

// What no read took as a file is never replaced by one: a settings file that is (or links to)
// a FIFO or a device stays what it is, and nothing is left beside it.
TEST_F(IniTest, AtomicWriteLeavesWhatIsNoRegularFile) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<const char*, fs::path> cases[] = {{"a FIFO", fifo}, {"a device", "/dev/null"}};
  for (const auto& [name, target] : cases) {
    SCOPED_TRACE(name);
    fs::create_symlink(target, file_);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(file_, "[a]\r\n", error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(file_));
    fs::remove(file_);
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(fifo.string(), "x", error));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"fifo"});
}

}  // namespace
}  // namespace zorvane
