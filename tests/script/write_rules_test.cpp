// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// A hostile script's OPEN FILE lines against the write rules: a home folder beside the
// script's folder, a settings folder, and a person who answers the question.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "script/run_state.h"
#include "script/state.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

class WriteRules : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("zorvane-rules-" + std::to_string(std::random_device{}()));
    scripts = root / "downloads";
    home = root / "home";
    settings = root / "settings";
    for (const fs::path& d : {scripts, home, settings, scripts / "sub"}) fs::create_directories(d);
    Write(home / "bashrc", "old");
    Write(settings / "zorvane.def", "defs");
    ScriptWriteRules& rules = CurrentState().scriptWrites;
    rules.scriptFolder = scripts;
    rules.scriptName = u"pirates.die";
    rules.settingsFolders = {settings};
  }
  void TearDown() override { fs::remove_all(root); }

  // One run of "open file f, NAME, over", "print f, 1", closing at the end. True when the
  // file was opened; a failure leaves the open-file message.
  bool Open(const std::string& name) {
    ScriptLines lines{Text(1, kEnd)};
    Text result, log;
    RunState state{lines, result, log};
    return OpenIn(state, name);
  }
  bool OpenIn(RunState& state, const std::string& name) {
    state.tmpLine = FromUtf8("f, " + name + ", over");
    StatementOpenFile(state);
    const bool opened = state.tmpLine != kScriptErrorMarker;
    EXPECT_EQ(state.log, opened ? Text() : kOpenFileFailure) << name;
    if (opened) {
      state.tmpLine = u"f, 1";
      StatementPrint(state);
    }
    CloseOutputs(state);
    state.log.clear();
    return opened;
  }
  Text Asked(std::size_t i) const { return host.writeQuestions.at(i).path; }

  testing::TestHost host;
  fs::path root, scripts, home, settings;
};

TEST_F(WriteRules, BeneathItsOwnFolderAScriptWritesWithoutAQuestion) {
  for (const char* name : {"results.txt", "sub/r.txt", "./sub//q.txt", "Results.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Open(name));
    EXPECT_EQ(Contents(scripts / name), "1");
  }
  EXPECT_FALSE(fs::exists(scripts / "results.TXT"));  // the case is kept
  // A link that stays inside is followed to where it leads.
  fs::create_symlink(scripts / "sub" / "r.txt", scripts / "inner");
  EXPECT_TRUE(Open("inner"));
  EXPECT_TRUE(host.writeQuestions.empty());
  // A script that is in no file writes in the current folder.
  CurrentState().scriptWrites.scriptFolder.clear();
  const fs::path saved = fs::current_path();
  fs::current_path(home);
  EXPECT_TRUE(Open("here.txt"));
  EXPECT_FALSE(Open("../downloads/results.txt"));
  fs::current_path(saved);
  EXPECT_EQ(Contents(home / "here.txt"), "1");
}

// Each way out of the folder reaches the person, who is told where the file really is; Deny
// (and a host with no one to ask) leaves everything outside as it was.
TEST_F(WriteRules, EveryWayOutAsksAndDenyWritesNothing) {
  fs::create_symlink(home / "bashrc", scripts / "notes.txt");
  fs::create_symlink(home, scripts / "out");
  fs::create_symlink(home / "autostart.desktop", scripts / "dangling");
  struct Row {
    std::string name;
    fs::path real;
  };
  const Row rows[] = {
      {(home / "bashrc").string(), home / "bashrc"},  // an absolute path
      {"../home/bashrc", home / "bashrc"},            // ".."
      {"sub/../../home/bashrc", home / "bashrc"},
      {"notes.txt", home / "bashrc"},            // a link inside that points out
      {"out/new.txt", home / "new.txt"},         // through a linked folder
      {"dangling", home / "autostart.desktop"},  // a link to a file not made yet
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host.writeQuestions.clear();
    EXPECT_FALSE(Open(row.name));
    ASSERT_EQ(host.writeQuestions.size(), 1u);
    EXPECT_EQ(host.writeQuestions[0].script, u"pirates.die");
    EXPECT_EQ(Asked(0), FromUtf8(row.real.string()));
  }
  EXPECT_EQ(Contents(home / "bashrc"), "old");
  EXPECT_FALSE(fs::exists(home / "new.txt"));
  EXPECT_FALSE(fs::exists(home / "autostart.desktop"));
}

TEST_F(WriteRules, AllowLetsThatOneFileThroughForTheRun) {
  ScriptLines lines{Text(1, kEnd)};
  Text result, log;
  RunState run{lines, result, log};
  host.writeAnswers = {true};
  EXPECT_TRUE(OpenIn(run, "../home/bashrc"));
  EXPECT_EQ(Contents(home / "bashrc"), "1");
  EXPECT_TRUE(OpenIn(run, (home / "bashrc").string()));  // the same file: not asked again
  EXPECT_EQ(host.writeQuestions.size(), 1u);
  EXPECT_FALSE(OpenIn(run, "../home/other.txt"));  // another file is asked about, and denied
  EXPECT_EQ(host.writeQuestions.size(), 2u);
  EXPECT_FALSE(Open("../home/bashrc"));  // the next run asks again
  EXPECT_EQ(host.writeQuestions.size(), 3u);
}

TEST_F(WriteRules, AGrantedFolderIsWrittenAsTheScriptsOwn) {
  CurrentState().scriptWrites.grantedFolders = {home};
  fs::create_symlink(home, scripts / "out");
  for (const std::string& name :
       {(home / "log.txt").string(), std::string("../home/a.txt"), std::string("out/b.txt")}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Open(name));
  }
  EXPECT_EQ(Contents(home / "b.txt"), "1");
  EXPECT_TRUE(host.writeQuestions.empty());
  // Granted is the folder, not what a link in it leads to.
  fs::create_directories(root / "elsewhere");
  fs::create_symlink(root / "elsewhere", home / "link");
  EXPECT_FALSE(Open((home / "link" / "c.txt").string()));
  EXPECT_EQ(host.writeQuestions.size(), 1u);
  EXPECT_FALSE(fs::exists(root / "elsewhere" / "c.txt"));
}

// The settings files are refused outright, the person is not even asked; also when the script
// lives in the settings folder, and under any spelling or link.
TEST_F(WriteRules, TheSettingsFilesAreNeverAScriptsToWrite) {
  host.writeAnswers = {true, true, true, true, true, true};
  fs::create_symlink(settings / "zorvane.ini", scripts / "harmless.txt");
  for (const std::string& name :
       {(settings / "zorvane.def").string(), (settings / "zorvane.dat").string(),
        std::string("../settings/ZORVANE.DAT"), std::string("harmless.txt")}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Open(name));
  }
  EXPECT_TRUE(host.writeQuestions.empty());
  CurrentState().scriptWrites.scriptFolder = settings;
  EXPECT_FALSE(Open("zorvane.dat"));
  EXPECT_FALSE(Open("zorvane.def"));
  EXPECT_TRUE(Open("notes.txt"));  // the settings folder's other files are the script's own
  EXPECT_EQ(Contents(settings / "zorvane.def"), "defs");
  EXPECT_FALSE(fs::exists(settings / "zorvane.dat"));
  EXPECT_FALSE(fs::exists(settings / "zorvane.ini"));
  EXPECT_FALSE(fs::exists(settings / "ZORVANE.DAT"));
}

// Character devices are written wherever they are; FIFOs, sockets and block devices never,
// not even when the person allows it.
TEST_F(WriteRules, DevicesOtherThanCharacterDevicesAreRefused) {
  EXPECT_TRUE(Open("/dev/null"));
  fs::create_symlink("/dev/null", scripts / "null");
  EXPECT_TRUE(Open("null"));
  EXPECT_TRUE(host.writeQuestions.empty());

  ASSERT_EQ(::mkfifo((scripts / "pipe").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (scripts / "sock").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  host.writeAnswers = {true, true, true};
  for (const char* name : {"pipe", "sock"}) EXPECT_FALSE(Open(name)) << name;
  for (const auto& entry : fs::directory_iterator("/dev")) {
    if (!entry.is_block_file()) continue;
    EXPECT_FALSE(Open(entry.path().string())) << entry.path();
    break;
  }
  ::close(sock);
}

// A folder inside is swapped for a link that points out, over and over, while the script
// opens a file in it: every file opened is inside, none ever lands outside.
TEST_F(WriteRules, ALinkSwappedInWhileTheScriptOpensLeadsNowhere) {
  fs::create_symlink(home, scripts / "swap");
  std::atomic<bool> done{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    const std::string a = (scripts / "sub").string(), b = (scripts / "swap").string();
    while (!done) {
      if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) {
        // No atomic exchange here: move the folder aside and put the link in its place.
        const std::string aside = (scripts / "aside").string();
        if (fs::is_directory(fs::symlink_status(a))) {
          ::rename(a.c_str(), aside.c_str());
          ::symlink(home.c_str(), a.c_str());
        } else {
          ::unlink(a.c_str());
          ::rename(aside.c_str(), a.c_str());
        }
      }
      ++swaps;
    }
  });
  int opened = 0;
  for (int i = 0; i < 3000; ++i) opened += Open("sub/x.txt") ? 1 : 0;
  done = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  EXPECT_FALSE(fs::exists(home / "x.txt"));
  RecordProperty("opened inside", opened);
}

}  // namespace
}  // namespace zorvane
