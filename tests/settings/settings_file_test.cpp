// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/definitions.h"
#include "engine/settings.h"
#include "settings/profile.h"
#include "support/gtest_text.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

const std::string kHeader =
    "; This file contains the Die Definitions and Always Add items\r\n"
    "; that you have defined for Zorvane, so don't delete it!\r\n";

// What the first save of the default settings, with the window at 1200,900 sized 6480x5790,
// leaves in a directory that holds no profile yet.
const std::string kDefaultProfile =
    "[location]\r\nleft=1200\r\ntop=900\r\nwidth=6480\r\nheight=5790\r\n"
    "[Flags]\r\nState=0\r\nOnTop=0\r\nSeeAll=0\r\n"
    "[Fonts]\r\n"
    "ResultsName=MS Sans Serif\r\nResultsSize= 8.25\r\nResultsBold=0\r\nResultsItalic=0\r\n"
    "ScriptName=MS Sans Serif\r\nScriptSize= 8.25\r\nScriptBold=-1\r\nScriptItalic=0\r\n"
    "OutputName=MS Sans Serif\r\nOutputSize= 12\r\nOutputBold=0\r\nOutputItalic=0\r\n"
    "[splitter]\r\nvalue=2750\r\n"
    "[Settings]\r\nDieType=6\r\nAddDice=-1\r\nNewFirst=0\r\nKeepNum=10\r\nKeepAlways=0\r\n"
    "LongResults=-1\r\nMarginIncrement=4\r\nRollLog=-1\r\n";

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    SetHost(&host_);
    std::string pattern = (fs::temp_directory_path() / "zorvane-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    CurrentSettings().Placement = {1200, 900, 6480, 5790};
  }
  void TearDown() override {
    ResetSettings();
    SetHost(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string PathOf(const char* name) const { return (dir_ / name).string(); }
  void Write(const char* name, const std::string& bytes) {
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
  }
  std::string Slurp(const char* name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A fresh start: defaults, then the legacy file and the two files of the directory. The
  // error holds every read failure, one per line.
  LoadResult Start(bool minimised = false) {
    ResetSettings();
    const std::string dataError = ReadDataFile(dir_.string());
    LoadResult loaded = LoadSettings(dir_.string(), minimised);
    if (!dataError.empty())
      loaded.error = dataError + (loaded.error.empty() ? "" : "\n") + loaded.error;
    return loaded;
  }
  void Clear() {
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
  }
  std::string Save(bool minimised = false) { return SaveSettings(dir_.string(), minimised); }

  static Settings& S() { return CurrentSettings(); }

  testing::TestHost host_;
  fs::path dir_;
};

TEST_F(SettingsFileTest, FirstSaveWritesEveryKeyInOrderAndReadsBack) {
  EXPECT_FALSE(Start().placementRead);
  S().Placement = {1200, 900, 6480, 5790};
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(Slurp("zorvane.ini"), kDefaultProfile);
  EXPECT_EQ(Slurp("zorvane.def"), kHeader);

  const LoadResult loaded = Start();
  EXPECT_EQ(loaded.error, "");
  EXPECT_TRUE(loaded.placementRead);
  EXPECT_EQ(S().Placement.left, 1200);
  EXPECT_EQ(S().Placement.height, 5790);
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(Slurp("zorvane.ini"), kDefaultProfile);
  EXPECT_EQ(host_.messages.size(), 0u);
}

// The profile lists the script items that the program itself saved: one that appears in the
// definitions or the data file from outside is unconfirmed until the person confirms it, and
// stays unlisted through saves meanwhile; one added in the program (as Preferences adds it)
// is listed at once.
TEST_F(SettingsFileTest, ScriptItemsPutInFromOutsideStayUnconfirmedUntilConfirmed) {
  Write("zorvane.def", kHeader + "a.die\r\n3d6\r\n");
  Write("zorvane.dat", "B.DIE\r\n");
  Start();
  EXPECT_TRUE(StartScriptUnconfirmed(u"a.die"));
  EXPECT_TRUE(StartScriptUnconfirmed(u"b.die"));  // the data file's items are lowered
  EXPECT_FALSE(StartScriptUnconfirmed(u"3d6"));
  S().AlwaysAddItems.push_back(u"mine.die");
  ASSERT_EQ(Save(), "");
  EXPECT_NE(Slurp("zorvane.ini").find("[StartScripts]\r\nCount=1\r\n1=mine.die\r\n"),
            std::string::npos);

  fs::remove(PathOf("zorvane.dat"));
  Start();
  EXPECT_TRUE(StartScriptUnconfirmed(u"a.die"));
  EXPECT_TRUE(StartScriptUnconfirmed(u"b.die"));
  EXPECT_FALSE(StartScriptUnconfirmed(u"mine.die"));
  ConfirmStartScript(u"a.die");
  ASSERT_EQ(Save(), "");
  Start();
  EXPECT_FALSE(StartScriptUnconfirmed(u"a.die"));
  EXPECT_TRUE(StartScriptUnconfirmed(u"b.die"));

  // Once nothing is left to list, the count goes to 0 and the old entries stop counting.
  S().AlwaysAddItems = {u"3d6"};
  ASSERT_EQ(Save(), "");
  Write("zorvane.def", kHeader + "a.die\r\n");
  Start();
  EXPECT_TRUE(StartScriptUnconfirmed(u"a.die"));
}

TEST_F(SettingsFileTest, EverySettingSurvivesASaveAndAStart) {
  Settings& s = S();
  s.DieType = u"dF";
  s.AddDice = 0;
  s.NewFirst = -1;
  s.KeepNum = 0;
  s.KeepAlways = -1;
  s.LongResults = 0;
  s.MarginIncrement = 2;
  s.OnTop = -1;
  s.SeeAll = -1;
  s.WindowState = 2;
  s.Placement = {-300, 45, 9000, 7000};
  s.Splitter = 3100;
  s.Fonts[0] = {u"Courier New", 10.5f, -1, -1};
  s.Fonts[2] = {u"Gr\u00fc\u00dfe", 0.5f, 0, -1};
  s.AlwaysAddItems = {u"4d6", u"@best(3,4d6)"};
  testing::Define("define dF = -1 to 1");
  testing::Define("define d% = 10, 20, 30");
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(Slurp("zorvane.def"),
            kHeader + "define dF = -1 to 1\r\ndefine d% = 10, 20, 30\r\n4d6\r\n@best(3,4d6)\r\n");
  EXPECT_NE(Slurp("zorvane.ini").find("OutputSize= .5\r\n"), std::string::npos);
  const Settings saved = s;

  Start();
  EXPECT_EQ(s.DieType, saved.DieType);
  EXPECT_EQ(std::tie(s.AddDice, s.NewFirst, s.KeepNum, s.KeepAlways, s.LongResults,
                     s.MarginIncrement, s.OnTop, s.SeeAll, s.WindowState, s.Splitter),
            std::tie(saved.AddDice, saved.NewFirst, saved.KeepNum, saved.KeepAlways,
                     saved.LongResults, saved.MarginIncrement, saved.OnTop, saved.SeeAll,
                     saved.WindowState, saved.Splitter));
  EXPECT_EQ(std::tie(s.Placement.left, s.Placement.top, s.Placement.width, s.Placement.height),
            std::tie(saved.Placement.left, saved.Placement.top, saved.Placement.width,
                     saved.Placement.height));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.Fonts[i].name, saved.Fonts[i].name) << i;
    EXPECT_EQ(s.Fonts[i].size, saved.Fonts[i].size) << i;
    EXPECT_EQ(s.Fonts[i].bold, saved.Fonts[i].bold) << i;
    EXPECT_EQ(s.Fonts[i].italic, saved.Fonts[i].italic) << i;
  }
  EXPECT_EQ(s.AlwaysAddItems, saved.AlwaysAddItems);
  ASSERT_EQ(CurrentDieTables().ranges.size(), 1u);
  EXPECT_EQ(CurrentDieTables().ranges[0].Lo, -1);
  ASSERT_EQ(CurrentDieTables().lists.size(), 1u);
  EXPECT_EQ(CurrentDieTables().lists[0].Dice, u"10, 20, 30");
}

TEST_F(SettingsFileTest, ValuesFoundInTheProfileAreReadAsTheirKindAllows) {
  struct Case {
    const char* name;
    std::string ini;
    int Settings::*field;
    int before;
    int expected;
  } cases[] = {
      {"-1 is on", "[Settings]\r\nAddDice=-1\r\n", &Settings::AddDice, 0, -1},
      {"0 is off", "[Settings]\r\nAddDice=0\r\n", &Settings::AddDice, -1, 0},
      {"other non-zero flags read as on", "[Flags]\r\nSeeAll=1\r\n", &Settings::SeeAll, 0, -1},
      {"an empty flag keeps its value", "[Flags]\r\nOnTop=\r\n", &Settings::OnTop, -1, -1},
      {"a count beyond 16 bits keeps its value", "[Settings]\r\nKeepNum=40000\r\n",
       &Settings::KeepNum, 7, 7},
      {"a negative count keeps its value", "[Settings]\r\nKeepNum=-3\r\n", &Settings::KeepNum, 7,
       7},
      {"an absent splitter is 2750 whatever memory holds", "", &Settings::Splitter, 100, 2750},
      {"a negative splitter is taken", "[splitter]\r\nvalue=-20\r\n", &Settings::Splitter, 0, -20},
      {"an absent state is 0", "", &Settings::WindowState, 2, 0},
      {"an unknown state is 0", "[Flags]\r\nState=7\r\n", &Settings::WindowState, 1, 0},
      {"minimised", "[Flags]\r\nState=1\r\n", &Settings::WindowState, 0, 1},
  };
  for (const Case& c : cases) {
    Write("zorvane.ini", c.ini);
    ResetSettings();
    S().*c.field = c.before;
    LoadSettings(dir_.string(), false);
    EXPECT_EQ(S().*c.field, c.expected) << c.name;
  }
}

// A kill during a save leaves the temporary file of WriteFileAtomically beside the file; the
// next start removes such files, and only those: not a fresh one (another instance may be
// saving), not one of another name, and never when it only reads (zorvane-roll).
TEST_F(SettingsFileTest, StartRemovesTheTemporaryFilesOfACutSave) {
  const char* const stale[] = {"zorvane.ini.Ab3xQ9", "zorvane.def.000000"};
  const char* const kept[] = {"zorvane.ini.fresh1", "zorvane.ini.bak", "zorvane.ini.Ab3xQ9x",
                              "other.ini.Ab3xQ9"};
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  for (const char* name : stale) Write(name, "[Flags]\r\n");
  for (const char* name : kept) Write(name, "x");
  for (const char* name : stale) fs::last_write_time(PathOf(name), old);
  for (const char* name : {"zorvane.ini.bak", "zorvane.ini.Ab3xQ9x", "other.ini.Ab3xQ9"})
    fs::last_write_time(PathOf(name), old);

  LoadSettingsReadOnly(dir_.string());
  for (const char* name : stale) EXPECT_TRUE(fs::exists(PathOf(name))) << name;
  Start();
  for (const char* name : stale) EXPECT_FALSE(fs::exists(PathOf(name))) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(PathOf(name))) << name;
}

// Two instances: each save writes only the keys its own instance changed since its start, over
// what the file holds now, so the other's changes stay; a key the file lacks is written again.
// The definitions file is written only when this instance changed what it would hold.
TEST_F(SettingsFileTest, ASaveWritesOnlyWhatThisInstanceChanged) {
  Start();
  S().Placement = {1200, 900, 6480, 5790};
  ASSERT_EQ(Save(), "");
  Start();
  // The other instance, started at the same time, exits first with its own changes.
  std::string other = kDefaultProfile;
  other.replace(other.find("SeeAll=0"), 8, "SeeAll=-1");
  other.replace(other.find("KeepNum=10\r\n"), 12, "");
  Write("zorvane.ini", other);
  const std::string otherDefinitions = kHeader + "define dQ = 1 to 4\r\n";
  Write("zorvane.def", otherDefinitions);

  S().OnTop = -1;
  ASSERT_EQ(Save(), "");
  std::string expected = other;
  expected.replace(expected.find("OnTop=0"), 7, "OnTop=-1");
  expected += "KeepNum=10\r\n";  // a new key goes at the end of its section
  EXPECT_EQ(Slurp("zorvane.ini"), expected);
  EXPECT_EQ(Slurp("zorvane.def"), otherDefinitions);

  // A second save of the same run (Preferences save too) writes only what changed since the
  // first: nothing here, so the file keeps what the other instance wrote meanwhile.
  Write("zorvane.ini", other);
  ASSERT_EQ(Save(), "");
  EXPECT_NE(Slurp("zorvane.ini").find("OnTop=0"), std::string::npos);
  EXPECT_NE(Slurp("zorvane.ini").find("SeeAll=-1"), std::string::npos);
}

TEST_F(SettingsFileTest, PlacementTextsRoundHalvesToEven) {
  Write("zorvane.ini", "[location]\r\nleft=1234.5\r\ntop=1235.5\r\nwidth= 6.48E3 \r\n");
  S().Placement.height = 4321;
  const LoadResult loaded = LoadSettings(dir_.string(), false);
  EXPECT_TRUE(loaded.placementRead);
  EXPECT_EQ(S().Placement.left, 1234);
  EXPECT_EQ(S().Placement.top, 1236);
  EXPECT_EQ(S().Placement.width, 6480);
  EXPECT_EQ(S().Placement.height, 4321);  // absent: as it was
}

TEST_F(SettingsFileTest, ExitingMinimisedKeepsTheEarlierPlacementAndStoresState1) {
  ASSERT_EQ(Save(), "");
  S().Placement = {-32000, -32000, 160, 31};  // where a toolkit parks a minimised window
  S().WindowState = 1;
  ASSERT_EQ(Save(true), "");
  const std::string ini = Slurp("zorvane.ini");
  EXPECT_NE(ini.find("[location]\r\nleft=1200\r\ntop=900\r\nwidth=6480\r\nheight=5790\r\n"),
            std::string::npos);
  EXPECT_NE(ini.find("State=1\r\n"), std::string::npos);

  // A start minimised reads no placement at all.
  S().Placement = {1, 2, 3, 4};
  const LoadResult loaded = LoadSettings(dir_.string(), true);
  EXPECT_FALSE(loaded.placementRead);
  EXPECT_EQ(S().Placement.left, 1);
  EXPECT_EQ(S().WindowState, 1);
}

TEST_F(SettingsFileTest, SavingKeepsWhatOthersPutInTheProfile) {
  Write("zorvane.ini",
        "; my notes\r\n[Settings]\r\nKEEPNUM=3\r\nTheme=dark\r\n\r\n[Plugins]\r\nx=1\r\n");
  Start();
  EXPECT_EQ(S().KeepNum, 3);
  ASSERT_EQ(Save(), "");
  const std::string ini = Slurp("zorvane.ini");
  EXPECT_TRUE(ini.starts_with(
      "; my notes\r\n[Settings]\r\nKEEPNUM=3\r\nTheme=dark\r\nDieType=6\r\nAddDice=-1\r\n"))
      << ini;
  EXPECT_NE(ini.find("\r\n\r\n[Plugins]\r\nx=1\r\n[location]\r\n"), std::string::npos) << ini;
}

TEST_F(SettingsFileTest, DieTypeLongerThan254UnitsIsCut) {
  Write("zorvane.ini", "[Settings]\r\nDieType=" + std::string(300, '7') + "\r\n");
  Start();
  EXPECT_EQ(S().DieType, Text(254, u'7'));
}

TEST_F(SettingsFileTest, DefinitionsFileLinesAreReadThroughTheDefinitionsReader) {
  Write("zorvane.def", kHeader +
                           "DeFiNe dX = 1 to 3 ; three sides\r\n"
                           "  4d6  ; stats\r\n"
                           "4D6\r\n"
                           "\r\n");
  Start();
  ASSERT_EQ(CurrentDieTables().ranges.size(), 1u);
  EXPECT_EQ(CurrentDieTables().ranges[0].Name, u"dX");
  EXPECT_EQ(CurrentDieTables().ranges[0].Hi, 3);
  EXPECT_EQ(S().AlwaysAddItems, std::vector<Text>{u"4d6"});

  Write("zorvane.def", kHeader);
  Start();
  EXPECT_TRUE(CurrentDieTables().ranges.empty());
  EXPECT_TRUE(S().AlwaysAddItems.empty());
}

TEST_F(SettingsFileTest, LegacyDataFileIsReadFirstAndTheProfileWins) {
  Write("zorvane.dat", "DIE=D10 ; old default\r\nDefine dF = -1 to 1\r\n3D6\r\n3d6\r\n");
  Start();
  EXPECT_EQ(S().DieType, u"d10");
  EXPECT_EQ(CurrentDieTables().ranges.size(), 1u);
  EXPECT_EQ(S().AlwaysAddItems, (std::vector<Text>{u"3d6", u"3d6"}));

  Write("zorvane.ini", "[Settings]\r\nDieType=20\r\n");
  Start();
  EXPECT_EQ(S().DieType, u"20");

  // Its lines, lower-cased, reach the definitions file at the next save; it is never written.
  const std::string dat = Slurp("zorvane.dat");
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(Slurp("zorvane.def"), kHeader + "define df = -1 to 1\r\n3d6\r\n3d6\r\n");
  EXPECT_EQ(Slurp("zorvane.dat"), dat);
}

TEST_F(SettingsFileTest, EmptyFilesAreDeletedAtStartButNotByTheReadOnlyLoad) {
  Write("zorvane.def", "");
  Write("zorvane.dat", "");
  Write("zorvane.ini", "[Settings]\r\nKeepNum=4\r\n");
  const LoadResult loaded = LoadSettingsReadOnly(dir_.string());
  EXPECT_EQ(loaded.error, "");
  EXPECT_EQ(S().KeepNum, 4);
  EXPECT_TRUE(fs::exists(PathOf("zorvane.def")));
  EXPECT_TRUE(fs::exists(PathOf("zorvane.dat")));

  Start();
  EXPECT_FALSE(fs::exists(PathOf("zorvane.def")));
  EXPECT_FALSE(fs::exists(PathOf("zorvane.dat")));
}

TEST_F(SettingsFileTest, ReadOnlyLoadWritesNothingAnywhere) {
  const fs::path missing = dir_ / "not-yet";
  Write("zorvane.dat", "die=8\r\n");
  LoadSettingsReadOnly(missing.string());
  EXPECT_FALSE(fs::exists(missing));
  LoadSettingsReadOnly(dir_.string());
  EXPECT_EQ(S().DieType, u"8");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A save that fails half-way (full disk, crash) must leave both old files whole, report the
// failure once, and leave the settings in memory as they were.
TEST_F(SettingsFileTest, AFailedSaveLeavesTheOldFilesAndTheSettings) {
  S().AlwaysAddItems = {u"2d8"};
  ASSERT_EQ(Save(), "");
  const std::string ini = Slurp("zorvane.ini");
  const std::string def = Slurp("zorvane.def");

  S().KeepNum = 3;
  S().AlwaysAddItems.push_back(u"d20");
  int attempts = 0;
  SetAtomicWriteStepForTesting(
      [&](const std::string& temp, std::string_view bytes, std::string& error) {
        ++attempts;
        std::ofstream(temp, std::ios::binary) << bytes.substr(0, 10);
        error = temp + ": No space left on device";
        return false;
      });
  const std::string error = Save();
  EXPECT_NE(error.find("zorvane.ini"), std::string::npos) << error;
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_EQ(attempts, 2);  // the profile once, the definitions file once
  EXPECT_EQ(IniTakeWriteError(), "");
  EXPECT_EQ(Slurp("zorvane.ini"), ini);
  EXPECT_EQ(Slurp("zorvane.def"), def);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
  EXPECT_EQ(S().KeepNum, 3);
  EXPECT_EQ(S().AlwaysAddItems.size(), 2u);
  EXPECT_TRUE(host_.messages.empty());  // the caller shows the failure
}

TEST_F(SettingsFileTest, SavingIntoADirectoryThatCannotExistFails) {
  Write("blocker", "a file where a directory should be");
  const std::string error = SaveSettings((dir_ / "blocker" / "zorvane").string(), false);
  EXPECT_NE(error, "");
  EXPECT_EQ(S().KeepNum, 10);
}

TEST_F(SettingsFileTest, SavingCreatesTheSettingsDirectory) {
  const fs::path nested = dir_ / "config" / "zorvane";
  ASSERT_EQ(SaveSettings(nested.string(), false), "");
  EXPECT_TRUE(fs::exists(nested / "zorvane.ini"));
  EXPECT_TRUE(fs::exists(nested / "zorvane.def"));
}

TEST_F(SettingsFileTest, FilesInWindows1252AreWrittenBackInWindows1252) {
  const std::string mine = "[Mine]\r\nnote=Caf\xE9 \x80\x81\r\n";
  Write("zorvane.ini", mine + "[Fonts]\r\nResultsName=Caf\xE9\r\n");
  Write("zorvane.def", kHeader + "define d\xE9 = 1 to 3\r\nCaf\xE9 3d6\r\n");
  Start();
  EXPECT_EQ(S().Fonts[0].name, u"Caf\u00E9");
  EXPECT_EQ(S().AlwaysAddItems, std::vector<Text>{u"Caf\u00E9 3d6"});
  ASSERT_EQ(CurrentDieTables().ranges.size(), 1u);
  EXPECT_EQ(CurrentDieTables().ranges[0].Name, u"d\u00E9");

  S().Fonts[1].name = u"\u00C9t\u00E9";
  ASSERT_EQ(Save(), "");
  const std::string ini = Slurp("zorvane.ini");
  EXPECT_TRUE(ini.starts_with(mine + "[Fonts]\r\nResultsName=Caf\xE9\r\n")) << ini;
  EXPECT_NE(ini.find("ScriptName=\xC9t\xE9\r\n"), std::string::npos) << ini;
  EXPECT_EQ(Slurp("zorvane.def"), kHeader + "define d\xE9 = 1 to 3\r\nCaf\xE9 3d6\r\n");

  // An item the code page cannot hold: the definitions file becomes UTF-8.
  S().AlwaysAddItems.push_back(u"\u6F22");
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(Slurp("zorvane.def"),
            kHeader + "define d\xC3\xA9 = 1 to 3\r\nCaf\xC3\xA9 3d6\r\n\xE6\xBC\xA2\r\n");
}

// The definitions file is Windows-1252 for a comment only, which exit does not write back; the
// legacy file's item "\u00EF\u00BB\u00BF" then has code-page bytes that are a UTF-8 byte order
// mark. The next start must read the item as it was, find it once, and write the same file.
TEST_F(SettingsFileTest, AWindows1252ItemThatLooksLikeUtf8ComesBackAsItWas) {
  Write("zorvane.def", "; caf\xE9\r\n");
  Write("zorvane.dat", "\xEF\xBB\xBF\r\nx;\xFF\r\n");
  Start();
  ASSERT_EQ(Save(), "");
  const std::string first = Slurp("zorvane.def");
  Start();
  EXPECT_EQ(S().AlwaysAddItems, (std::vector<Text>{u"\u00EF\u00BB\u00BF", u"x"}));
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(Slurp("zorvane.def"), first);
}

TEST_F(SettingsFileTest, SettingsFilesThatAreSymbolicLinksStayLinks) {
  const fs::path real = dir_ / "real";
  fs::create_directory(real);
  std::ofstream(real / "zorvane.ini", std::ios::binary) << "[Settings]\r\nKeepNum=3\r\n";
  std::ofstream(real / "zorvane.def", std::ios::binary) << kHeader + "4d6\r\n";
  fs::create_symlink("real/zorvane.ini", PathOf("zorvane.ini"));
  fs::create_symlink(real / "zorvane.def", PathOf("zorvane.def"));
  Start();
  EXPECT_EQ(S().KeepNum, 3);
  S().AlwaysAddItems.push_back(u"d20");
  ASSERT_EQ(Save(), "");
  EXPECT_TRUE(fs::is_symlink(PathOf("zorvane.ini")));
  EXPECT_TRUE(fs::is_symlink(PathOf("zorvane.def")));
  std::ifstream in(real / "zorvane.ini", std::ios::binary);
  const std::string ini{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(ini.starts_with("[Settings]\r\nKeepNum=3\r\n")) << ini;
  EXPECT_NE(ini.find("[location]\r\n"), std::string::npos) << ini;
  EXPECT_EQ(Slurp("zorvane.def"), kHeader + "4d6\r\nd20\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(real), fs::directory_iterator()), 2);
}

// Runs `body` in a child process as a user who cannot read a file of mode 000: the same user
// when this process is not root, else "nobody". Returns the body's result, or 77 when the child
// could not give up root.
int AsUserWhoCannotRead(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The user's die types or settings must not be replaced by the defaults a failed read left.
TEST_F(SettingsFileTest, AFileThatCouldNotBeReadIsNotWrittenOver) {
  struct Case {
    const char* name;
    const char* other;
    std::string bytes;
  } cases[] = {
      {"zorvane.def", "zorvane.ini", kHeader + "define dX = 1 to 3\r\n4dX\r\n"},
      {"zorvane.ini", "zorvane.def", "[Settings]\r\nKeepNum=3\r\n"},
  };
  fs::permissions(dir_, fs::perms::all);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    Write(c.name, c.bytes);
    fs::permissions(PathOf(c.name), fs::perms::none);
    const int result = AsUserWhoCannotRead([&] {
      if (Start().error != PathOf(c.name) + ": Permission denied") return 1;
      if (!Save().empty()) return 2;  // the start said it all
      if (!Save().empty()) return 3;
      return 0;
    });
    if (result == 77) GTEST_SKIP() << "cannot switch to another user";
    EXPECT_EQ(result, 0);
    fs::permissions(PathOf(c.name), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Slurp(c.name), c.bytes);
    EXPECT_TRUE(fs::exists(PathOf(c.other)));
  }
}

TEST_F(SettingsFileTest, AFolderWhereAFileShouldBeIsAReadFailureAndStaysAFolder) {
  for (const char* name : {"zorvane.ini", "zorvane.def", "zorvane.dat"}) {
    SCOPED_TRACE(name);
    Clear();
    fs::create_directory(PathOf(name));
    Write((std::string(name) + "/notes.txt").c_str(), "the user's own");
    const std::string failure = PathOf(name) + ": Is a directory";
    EXPECT_EQ(Start().error, failure);
    EXPECT_EQ(Save(), "");
    EXPECT_EQ(Save(), "");
    EXPECT_TRUE(fs::is_directory(PathOf(name)));
    EXPECT_EQ(Slurp((std::string(name) + "/notes.txt").c_str()), "the user's own");
    for (const char* written : {"zorvane.ini", "zorvane.def"})
      if (std::string(written) != name) {
        EXPECT_TRUE(fs::is_regular_file(PathOf(written))) << written;
      }
    EXPECT_EQ(LoadSettingsReadOnly(dir_.string()).error, failure);
  }
}

class SettingsDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
      if (const char* value = getenv(name)) saved_.emplace_back(name, value);
    std::string pattern = (fs::temp_directory_path() / "zorvane-dir-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::vector<std::pair<std::string, std::string>> saved_;
  fs::path dir_;
};

// A program directory counts only once a profile or definitions file is there (a portable copy);
// an installed program never writes beside its binary.
TEST_F(SettingsDirectoryTest, AProgramDirectoryHoldsTheFilesOnlyWhenItHasThemAlready) {
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  const std::string user = (dir_ / "config" / "zorvane").string();
  const fs::path program = dir_ / "program";
  struct Case {
    const char* name;
    std::vector<const char*> files;  // what the program directory holds
    std::string directory;
  } cases[] = {
      {"nothing", {}, user},
      {"only the legacy data file", {"zorvane.dat"}, user},
      {"a profile", {"zorvane.ini"}, program.string()},
      {"a definitions file", {"zorvane.def"}, program.string()},
      {"a folder in a file's place", {"zorvane.ini/"}, program.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(program);
    fs::create_directory(program);
    for (const std::string name : c.files) {
      if (name.ends_with('/')) fs::create_directory(program / name);
      else std::ofstream(program / name) << "";
    }
    const SettingsFolder folder = SettingsDirectory(program.string());
    EXPECT_EQ(folder.directory, c.directory);
    EXPECT_EQ(folder.fallback, "");
    EXPECT_FALSE(fs::exists(user));
  }
}

TEST_F(SettingsDirectoryTest, OtherwiseTheUserConfigurationDirectory) {
  const std::string missing = (dir_ / "gone").string();
  setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(SettingsDirectory(missing).directory, "/xdg/config/zorvane");
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(SettingsDirectory(missing).directory, "/home/someone/.config/zorvane");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsDirectory("").directory, "/home/someone/.config/zorvane");
  EXPECT_EQ(SettingsDirectory(missing).fallback, "");
  EXPECT_FALSE(fs::exists("/xdg"));  // resolving creates nothing
}

// An installed program: its own directory is read while the user has no files of their own.
TEST_F(SettingsDirectoryTest, AReadOnlyProgramDirectoryIsReadUntilTheUserHasFiles) {
  const fs::path program = dir_ / "program";
  const fs::path user = dir_ / "config" / "zorvane";
  fs::create_directory(program);
  std::ofstream(program / "zorvane.ini", std::ios::binary)
      << "[Settings]\r\nKeepNum=3\r\n[Site]\r\nmotd=hello\r\n";
  std::ofstream(program / "zorvane.def", std::ios::binary) << "define dX = 1 to 3\r\n4dX\r\n";
  std::ofstream(program / "zorvane.dat", std::ios::binary) << "die=8\r\n";
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(dir_, fs::perms::all);

  // Which folder a user who cannot write the program directory gets.
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  const int result = AsUserWhoCannotRead([&] {
    const SettingsFolder folder = SettingsDirectory(program.string());
    return folder.directory == user.string() && folder.fallback == program.string() ? 0 : 1;
  });
  if (result != 77) {
    EXPECT_EQ(result, 0);
  }

  testing::TestHost host;
  ResetSettings();
  const SettingsFolder folder(user.string(), program.string());
  EXPECT_EQ(ReadDataFile(folder), "");
  EXPECT_EQ(LoadSettings(folder, false).error, "");
  EXPECT_EQ(CurrentSettings().KeepNum, 3);
  EXPECT_EQ(CurrentSettings().DieType, u"8");
  EXPECT_EQ(CurrentSettings().AlwaysAddItems, std::vector<Text>{u"4dX"});
  ASSERT_EQ(CurrentDieTables().ranges.size(), 1u);

  CurrentSettings().KeepNum = 5;
  ASSERT_EQ(SaveSettings(folder, false), "");
  std::ifstream in(user / "zorvane.ini", std::ios::binary);
  const std::string ini{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(ini.starts_with("[Settings]\r\nKeepNum=5\r\n")) << ini;
  EXPECT_NE(ini.find("[Site]\r\nmotd=hello\r\n"), std::string::npos) << ini;
  EXPECT_TRUE(fs::exists(user / "zorvane.def"));
  EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 3);

  // From now on the user's own files count.
  ResetSettings();
  ReadDataFile(folder);
  LoadSettings(folder, false);
  EXPECT_EQ(CurrentSettings().KeepNum, 5);
  fs::permissions(program, fs::perms::owner_all);
  ResetSettings();
}

TEST_F(SettingsDirectoryTest, FilePathsAreAbsoluteSoThatNoneCountsAsMissing) {
  const std::string path = SettingsFilePath(".", kDefinitionsFileName);
  EXPECT_EQ(path, (fs::current_path() / "zorvane.def").string());
}

}  // namespace
}  // namespace zorvane
