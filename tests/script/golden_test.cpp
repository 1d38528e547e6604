// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Runs every script of the golden directory and compares what it left with the files beside it.
// The file layout is described in tests/scripts/README.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "evaluate/number.h"
#include "script/script.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

const fs::path kScripts = ZORVANE_SCRIPTS_DIR;

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The log as the run writes it: every LF of the file stands for CR LF.
Text ExpectedLog(const std::string& bytes) {
  Text log;
  for (char16_t c : FromUtf8(bytes)) {
    if (c == u'\n') log += u'\r';
    log += c;
  }
  return log;
}

// The result file may end with one line end that the result does not have.
Text ExpectedResult(std::string bytes) {
  if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  return FromUtf8(bytes);
}

// "6: 4 1 6" queues faces 4, 1 and 6 of a d6, in rolling order.
void QueueDice(const std::string& bytes, testing::TestHost& host) {
  for (const std::string& line : FileLines(bytes)) {
    std::istringstream in(line);
    int sides = 0;
    char colon = 0;
    if (!(in >> sides >> colon) || colon != ':' || sides < 1) {
      ADD_FAILURE() << "dice line not understood: " << line;
      continue;
    }
    for (int face; in >> face;) host.Faces(sides, {face});
  }
}

// "number 5", "pick 2", "pause cancel": the answers of the dialogs, in order per dialog.
void QueueAnswers(const std::string& bytes, testing::TestHost& host) {
  for (const std::string& line : FileLines(bytes)) {
    std::istringstream in(line);
    std::string kind, value;
    in >> kind >> value;
    if (kind == "number") {
      host.numbers.push_back(ReadNumber(FromAscii(value)));
    } else if (kind == "pick") {
      host.picks.push_back(std::stoi(value));
    } else if (kind == "pause" && value == "cancel") {
      host.cancelPause = true;
    } else {
      ADD_FAILURE() << "answer line not understood: " << line;
    }
  }
}

// One message box per line; "\n" inside a line stands for a line feed of the message.
std::vector<Text> ExpectedMessages(const std::string& bytes) {
  std::vector<Text> messages;
  for (std::string line : FileLines(bytes)) {
    for (std::size_t p; (p = line.find("\\n")) != std::string::npos;) line.replace(p, 2, "\n");
    messages.push_back(FromUtf8(line));
  }
  return messages;
}

std::vector<std::string> GoldenNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kScripts)) {
    if (entry.path().extension() == ".die") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each script runs in a directory of its own, so that the files it writes go nowhere else.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& name)
      : previous_(fs::current_path()),
        path_(fs::temp_directory_path() / ("zorvane-golden-" + name)) {
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~ScratchDirectory() {
    fs::current_path(previous_);
    fs::remove_all(path_);
  }

 private:
  fs::path previous_;
  fs::path path_;
};

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, Script) {
  const fs::path base = kScripts / GetParam();
  const auto script = ReadFile(base.string() + ".die");
  const auto expectedResult = ReadFile(base.string() + ".result");
  const auto expectedLog = ReadFile(base.string() + ".log");
  ASSERT_TRUE(script && expectedResult && expectedLog) << "needs .die, .result and .log: " << base;

  testing::TestHost host;
  const auto dice = ReadFile(base.string() + ".dice");
  if (dice) QueueDice(*dice, host);
  if (const auto answers = ReadFile(base.string() + ".answers")) QueueAnswers(*answers, host);
  ScratchDirectory scratch(GetParam());

  // As the Roll button runs the editor's script.
  ScriptLines lines = SplitScriptText(FromUtf8(*script));
  Text result, log;
  RunFlags().scriptRunning = true;
  TokenizeScript(lines, result);
  if (result.empty()) RunScript(lines, result, log);
  RunFlags().scriptRunning = false;

  EXPECT_EQ(result, ExpectedResult(*expectedResult));
  EXPECT_EQ(log, ExpectedLog(*expectedLog));
  std::vector<Text> messages;
  for (const testing::Message& m : host.messages) messages.push_back(m.text);
  const auto expectedMessages = ReadFile(base.string() + ".messages");
  EXPECT_EQ(messages, expectedMessages ? ExpectedMessages(*expectedMessages) : std::vector<Text>{});
  if (dice) {
    EXPECT_TRUE(host.uniforms.empty()) << "faces left unrolled";
    EXPECT_EQ(host.exhausted, 0) << "more dice rolled than the .dice file gives";
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Golden, ::testing::ValuesIn(GoldenNames()), [](const auto& row) {
  std::string name = row.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

}  // namespace
}  // namespace zorvane
