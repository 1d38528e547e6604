// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Runs the built zorvane-roll and checks its output bytes and exit status.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct RunResult {
  bool exited = false;  // ended by exit, not by a signal
  int status = -1;      // the exit status when it exited
  std::string out;
  std::string err;
};

void AppendFrom(int fd, std::string& into, bool& open) {
  char buf[65536];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    into.append(buf, static_cast<std::size_t>(n));
  } else if (n == 0 || errno != EINTR) {
    open = false;
  }
}

// Runs zorvane-roll with the arguments; standard input is `input`, or /dev/null without one.
// The built program runs with --no-settings, so that settings files a desktop run left beside
// it cannot change what a test sees; `program` runs a copy of it as it is. With `stdoutFile`
// standard output goes to that file ("/dev/full") and `out` stays empty.
RunResult RunRoll(const std::vector<std::string>& args, std::optional<std::string> input = {},
                  const std::string& program = {}, const char* stdoutFile = nullptr) {
  int inPipe[2], outPipe[2], errPipe[2];
  EXPECT_EQ(pipe(inPipe), 0);
  EXPECT_EQ(pipe(outPipe), 0);
  EXPECT_EQ(pipe(errPipe), 0);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input) {
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (stdoutFile) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile, O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
    posix_spawn_file_actions_addclose(&actions, fd);

  std::vector<std::string> argvText{program.empty() ? ZORVANE_ROLL : program};
  if (program.empty()) argvText.push_back("--no-settings");
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, argvText[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  RunResult run;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << ZORVANE_ROLL << ": " << std::strerror(spawned);
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    return run;
  }

  // Feed standard input while draining both outputs, so that no pipe fills up and blocks.
  const std::string toWrite = input.value_or("");
  std::size_t written = 0;
  bool inOpen = true, outOpen = true, errOpen = true;
  if (written == toWrite.size()) {
    close(inPipe[1]);
    inOpen = false;
  }
  while (outOpen || errOpen) {
    pollfd fds[3];
    nfds_t count = 0;
    if (outOpen) fds[count++] = {outPipe[0], POLLIN, 0};
    if (errOpen) fds[count++] = {errPipe[0], POLLIN, 0};
    if (inOpen) fds[count++] = {inPipe[1], POLLOUT, 0};
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t k = 0; k < count; ++k) {
      if (fds[k].revents == 0) continue;
      if (fds[k].fd == outPipe[0]) AppendFrom(outPipe[0], run.out, outOpen);
      else if (fds[k].fd == errPipe[0]) AppendFrom(errPipe[0], run.err, errOpen);
      else {
        const ssize_t n = write(inPipe[1], toWrite.data() + written,
                                std::min<std::size_t>(toWrite.size() - written, 65536));
        if (n > 0) written += static_cast<std::size_t>(n);
        if (n < 0 || written == toWrite.size()) {
          close(inPipe[1]);
          inOpen = false;
        }
      }
    }
  }
  if (inOpen) close(inPipe[1]);
  close(outPipe[0]);
  close(errPipe[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  run.exited = WIFEXITED(wstatus);
  run.status = run.exited ? WEXITSTATUS(wstatus) : -1;
  return run;
}

// The result lines of a run, each read as an integer.
std::vector<long> Results(const std::string& out) {
  std::vector<long> values;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    values.push_back(std::stol(out.substr(start, end - start)));
    start = end == std::string::npos ? out.size() : end + 1;
  }
  return values;
}

struct ExactCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  int status;
};

TEST(ZorvaneRoll, PrintsExactlyWhatTheResultLabelAndTraceShow) {
  const ExactCase cases[] = {
      {"sum", {"2+3"}, "5\n", 0},
      {"MOD binds like a product", {"7MOD3*2"}, "2\n", 0},
      {"syntax failure", {"2+"}, "<calc error>\n", 1},
      {"trace of a sum", {"--trace", "2+3"}, "Calc: 2+3= 5\n5\n", 0},
      {"trace of a failure is the marker", {"--trace", "2+"}, "<calc error>\n<calc error>\n", 1},
      {"trace with long results off is empty",
       {"--trace", "--long-results", "off", "2+3"},
       "5\n",
       0},
      {"empty die value", {""}, "0\n", 0},
      {"blank die value has an empty trace", {"--trace", "   "}, "0\n", 0},
      {"several die values in order", {"1+1", "2*3", "10/4"}, "2\n6\n2.5\n", 0},
      {"a failure among numbers", {"1+1", "2+", "3"}, "2\n<calc error>\n3\n", 1},
      {"repeat", {"--repeat", "3", "2+3"}, "5\n5\n5\n", 0},
      {"a die value may start with a minus", {"-2+5"}, "3\n", 0},
      {"a minus and a die letter is a die value",
       {"--define", "dX = 4 to 4", "--die-type", "dX", "-d", "-2+dX", "-3dX", "-D"},
       "-4\n2\n-12\n-4\n",
       0},
      {"-- ends the options", {"--", "--5"}, "5\n", 0},
      {"option=value form", {"--repeat=2", "4"}, "4\n4\n", 0},
      {"sentence", {"--sentence", "2+3"}, " rolls 5 on 2+3\n", 0},
      {"sentence uses the trimmed die value",
       {"--sentence", "  2+ "},
       " rolls <calc error> on 2+\n",
       1},
      {"sentence of an empty die value", {"--sentence", ""}, " rolls 0 on \n", 0},
      {"defined range die", {"--define", "dX = 4 to 4", "3dX"}, "12\n", 0},
      {"trace of a defined die",
       {"--trace", "--define", "X = 4 to 4", "3dX+1"},
       "3dX= +4+4+4= 12\nCalc: 12+1= 13\n13\n",
       0},
      {"default die type for a bare d",
       {"--sentence", "--define", "dX = 2 to 2", "--die-type", "dX", "  3d  "},
       " rolls 6 on 3dX\n",
       0},
      {"a later definition replaces an earlier one",
       {"--define", "dX = 1 to 1", "--define", "DX = 3 to 3", "2dX"},
       "6\n",
       0},
      {"no-settings is accepted", {"--no-settings", "2^3"}, "8\n", 0},
      // Numbers read whole, values carried as numbers, failures kept as failures.
      {"an exponent's sign", {"2.5E-3*2", "1E+2", "1E+20+1"}, ".005\n100\n1E+20\n", 0},
      {"a lower-case exponent", {"1e-3*2", "1e3+1"}, ".002\n1001\n", 0},
      {"past 1E15",
       {"2^50*3", "2^50*3+1", "10^15+1"},
       "3.37769972052787E+15\n3.37769972052787E+15\n1E+15\n",
       0},
      {"a sign after an operator", {"2*+3"}, "6\n", 0},
      {"the whole minus", {"-7/3"}, "-2.33333333333333\n", 0},
      {"one-line scripts that fail",
       {"=5/0", "=2+", "=1d6+"},
       "<calc error>\n<calc error>\n<calc error>\n",
       1},
      {"a function after an operator", {"--define", "dX = 4 to 4", "2*@best(1,2dX)"}, "8\n", 0},
      {"advantage, traced",
       {"--seed", "7", "--trace", "2d20kh1"},
       "2d20kh1= +(2)+12= 12\nCalc: 12= 12\n12\n",
       0},
      {"Fudge dice",
       {"--seed", "7", "--trace", "4dF"},
       "4dF= +-1+0+-1+0= -2\nCalc: -2=-2\n-2\n",
       0},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunRoll(c.args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "");
  }
}

TEST(ZorvaneRoll, MessageBoxesGoToStandardErrorBetweenTheResults) {
  const RunResult divide = RunRoll({"2+3", "5\\0.4", "1+1"});
  EXPECT_EQ(divide.out, "5\n<calc error>\n2\n");
  EXPECT_EQ(divide.status, 1);
  EXPECT_TRUE(divide.err.starts_with("I'm sorry, but the following error has occurred:\n"))
      << divide.err;
  EXPECT_NE(divide.err.find("\n\nIf performing a complex calculation"), std::string::npos)
      << divide.err;
  EXPECT_EQ(divide.err.find('\r'), std::string::npos);
  EXPECT_TRUE(divide.err.ends_with("smaller numbers.\n")) << divide.err;

  const RunResult past = RunRoll({"1E+400+1"});
  EXPECT_EQ(past.out, "<calc error>\n");
  EXPECT_EQ(past.status, 1);
  EXPECT_EQ(past.err, "I'm sorry, but the result calculated is too big for me to handle.\n");

  const RunResult huge = RunRoll({"1d" + std::string(400, '9')});
  EXPECT_EQ(huge.out, "<calc error>\n");
  EXPECT_EQ(huge.status, 1);
  EXPECT_EQ(huge.err, "I'm sorry, but the die result generated is too big for me to handle.\n");
}

// A script file in the temporary directory for the length of a test.
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& text) {
    static int count = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("zorvane-cli-" + std::to_string(getpid()) + "-" + std::to_string(++count) + ".die");
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~ScriptFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

TEST(ZorvaneRoll, OneLineScriptsAndTheEditorsScriptRunAsTheRollButtonRunsThem) {
  const ExactCase cases[] = {
      {"assignment to result", {"=2+3"}, "5\n", 0},
      {"its trace is the run's log", {"--trace", "=2+3"}, "Calc: 2+3= 5\n5\n", 0},
      // The box keeps its spaces: only "@" values and dice expressions are written back.
      {"the sentence shows the die value box", {"--sentence", " =2+3 "}, " rolls 5 on  =2+3 \n", 0},
      {"repeat runs it again", {"--repeat", "2", "=2*3"}, "6\n6\n", 0},
      {"a function call gets its =",
       {"--sentence", "--define", "dX = 4 to 4", "@best(2,3dX)"},
       " rolls 8 on =@best(2,3dX)\n",
       0},
      {"a .die value runs the empty editor", {"--sentence", "My.DIE"}, " rolls  on My.DIE\n", 0},
      {"so does <current script>", {"<current script>"}, "\n", 0},
      {"<Current Script> is a dice expression", {"<Current Script>"}, "<calc error>\n", 1},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunRoll(c.args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
  }
}

TEST(ZorvaneRoll, DiceFunctionCallStaysInRangeAndRepeatsWithItsSeed) {
  const std::regex sentence(" rolls ([0-9]+) on =@best\\(3,4d6\\)\n");
  std::set<long> seen;
  for (const char* seed : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
    const RunResult run = RunRoll({"--seed", seed, "--sentence", "--repeat", "20", "@best(3,4d6)"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(RunRoll({"--seed", seed, "--sentence", "--repeat", "20", "@best(3,4d6)"}).out,
              run.out);
    std::size_t rolls = 0;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), sentence);
         it != std::sregex_iterator(); ++it, ++rolls) {
      const long total = std::stol((*it)[1]);
      EXPECT_GE(total, 3);
      EXPECT_LE(total, 18);
      seen.insert(total);
    }
    EXPECT_EQ(rolls, 20u) << run.out;
  }
  EXPECT_GE(seen.size(), 8u);
}

TEST(ZorvaneRoll, ScriptFileIsLoadedIntoTheEditorAndRolled) {
  // CR LF line ends and no line end after the last line, as a saved script may have.
  const ScriptFile script("var n\r\nn = 2 + 3\r\nresult = n * 2");
  const RunResult run = RunRoll({"--script", script.path(), "--trace"});
  EXPECT_EQ(run.out, "Calc: 2 + 3= 5\nCalc: 5 * 2= 10\n10\n");
  EXPECT_EQ(run.status, 0) << run.err;

  // A die value containing ".die" runs the editor's script, whatever file it names.
  const RunResult named =
      RunRoll({"--script", script.path(), "--sentence", "--repeat", "2", "other.DIE", "1+1"});
  EXPECT_EQ(named.out,
            " rolls 10 on other.DIE\n rolls 10 on other.DIE\n rolls 2 on 1+1\n rolls 2 on 1+1\n");

  // winresult: the result, and the same text in a message box on standard error.
  const ScriptFile toWindow("winresult = 17\n");
  const RunResult shown = RunRoll({"--script", toWindow.path()});
  EXPECT_EQ(shown.out, "17\n");
  EXPECT_EQ(shown.err, "17\n");

  const ScriptFile lf("var n\nn = 4\n\nresult = n\n");
  EXPECT_EQ(RunRoll({"--script", lf.path()}).out, "4\n");

  const RunResult missing = RunRoll({"--script", script.path() + ".gone"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find(script.path() + ".gone: "), std::string::npos) << missing.err;
}

TEST(ZorvaneRoll, ScriptFromStandardInputLeavesNothingThereForItsQuestions) {
  // The GET finds the end of input: the close box, 0.
  const std::string script = "var n\nn = 5\nget n, Dice?\nresult = n + 1\n";
  const RunResult run = RunRoll({"--script", "-", "--trace"}, script);
  EXPECT_EQ(run.out, "Calc: 5= 5\nCalc: 0 + 1= 1\n1\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "Dice? (now 5): \n");

  // Die values come from the arguments only.
  const RunResult values = RunRoll({"--script=-", "2+2", "<current script>"}, "result = 9\n");
  EXPECT_EQ(values.out, "4\n9\n");

  // Standard input that cannot be read is a usage error, as an unreadable file is.
  const RunResult folder =
      RunRoll({"-c", "exec \"$0\" --no-settings --script - </", ZORVANE_ROLL}, {}, "/bin/sh");
  EXPECT_EQ(folder.status, 2);
  EXPECT_TRUE(folder.err.starts_with(std::string("zorvane-roll: --script: standard input: ") +
                                     std::strerror(EISDIR) + "\n"))
      << folder.err;
}

TEST(ZorvaneRoll, ScriptFailuresExitWithStatusOne) {
  const ScriptFile next("next\n");
  const RunResult run = RunRoll({"--script", next.path(), "--trace"});
  EXPECT_EQ(run.out, "Error in the script\nNEXT without FOR\n<script error>\n");
  EXPECT_EQ(run.status, 1);

  const ScriptFile missingLabel("goto nowhere\n");
  const RunResult label = RunRoll({"--script", missingLabel.path(), "2+2"});
  EXPECT_EQ(label.status, 0);  // the script is not rolled: 2+2 is the die value
  const RunResult labelRolled = RunRoll({"--script", missingLabel.path()});
  EXPECT_EQ(labelRolled.out, "<error>\n");
  EXPECT_EQ(labelRolled.status, 1);
  EXPECT_NE(labelRolled.err.find("Label for GOTO not found"), std::string::npos) << labelRolled.err;
}

// A --script writes beside itself. Elsewhere zorvane-roll has no one to ask: it refuses, with a
// line on standard error, unless an --allow-write folder holds the file; the user's settings
// files are refused even then.
TEST(ZorvaneRoll, AScriptWritesBesideItselfAndElsewhereOnlyWhereAllowWriteSays) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("zorvane-cli-writes-" + std::to_string(getpid()));
  const fs::path downloads = root / "downloads", home = root / "home", config = root / "config";
  for (const fs::path& d : {downloads, home, config / "zorvane"}) fs::create_directories(d);
  std::ofstream(config / "zorvane" / "zorvane.def", std::ios::binary) << "defs\r\n";
  fs::create_symlink(home / "bashrc", downloads / "notes.txt");
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string keptConfig = savedConfig ? savedConfig : "";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  auto run = [&](const std::string& target, std::vector<std::string> options) {
    std::ofstream(downloads / "pirates.die", std::ios::binary)
        << "open file mine, loot.txt, over\nprintnl mine, 1\nopen file out, " << target
        << "\nprintnl out, 2\nresult = 7\n";
    options.insert(options.end(), {"--script", (downloads / "pirates.die").string()});
    return RunRoll(options);
  };
  auto refusal = [](const fs::path& file) {
    return "zorvane-roll: pirates.die may not write " + file.string() +
           ", outside its own folder (--allow-write DIR lets scripts write in DIR)\n";
  };
  struct Row {
    const char* name;
    std::string target;
    std::vector<std::string> options;
    std::string err;  // empty: the file is written
    fs::path written;
  };
  const Row rows[] = {
      {"beside itself", "sub.txt", {}, "", downloads / "sub.txt"},
      {"a character device", "/dev/null", {}, "", ""},
      {"..", "../home/x.txt", {}, refusal(home / "x.txt"), home / "x.txt"},
      {"absolute", (home / "x.txt").string(), {}, refusal(home / "x.txt"), home / "x.txt"},
      {"a link that points out", "notes.txt", {}, refusal(home / "bashrc"), home / "bashrc"},
      {"allowed",
       "../home/x.txt",
       {"--allow-write", (root / "other").string(), "--allow-write", home.string() + "/"},
       "",
       home / "x.txt"},
      {"allowed through the link",
       "notes.txt",
       {"--allow-write=" + home.string()},
       "",
       home / "bashrc"},
      {"a settings file",
       (config / "zorvane" / "zorvane.def").string(),
       {"--allow-write", (config / "zorvane").string()},
       "-",
       config / "zorvane" / "zorvane.def"},
  };
  fs::create_directories(root / "other");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.written.empty() && row.err.empty()) fs::remove(row.written);
    const RunResult result = run(row.target, row.options);
    EXPECT_TRUE(result.exited);
    if (row.err.empty()) {
      EXPECT_EQ(result.out, "7\n");
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.status, 0);
      if (!row.written.empty()) {
        std::ifstream in(row.written, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "2\r\n");
      }
    } else {
      EXPECT_EQ(result.out, "<script error>\n");
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, row.err == "-" ? "" : row.err);  // "-": refused without a word
      if (fs::exists(row.written)) {
        std::ifstream in(row.written, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).find("2\r\n"),
                  std::string::npos);
      }
    }
    std::ifstream loot(downloads / "loot.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(loot), {}), "1\r\n");
  }
  const RunResult notAFolder =
      run("x.txt", {"--allow-write", (downloads / "pirates.die").string()});
  EXPECT_EQ(notAFolder.status, 2);
  EXPECT_NE(notAFolder.err.find("--allow-write: "), std::string::npos) << notAFolder.err;

  if (savedConfig) ::setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(root);
}

// --odds answers as a roll would: a die value that fails as a roll gives its failure marker
// and exit status 1; one that rolls a number has odds, and the status stays 0.
TEST(ZorvaneRoll, OddsOfADieValueThatFailsExitWithStatusOne) {
  const RunResult failed = RunRoll({"--odds", "--seed", "1", "1d6", "2+", "--odds-format", "csv"});
  // One table: one header, every row naming its die value.
  EXPECT_EQ(failed.out.find("value,probability,at_least,at_most,die_value,method,interval\n"
                            "1,0.166666666667,1,0.166666666667,1d6,exact,\n"),
            0u)
      << failed.out;
  EXPECT_EQ(failed.out.find("\nvalue,"), std::string::npos) << failed.out;
  EXPECT_EQ(failed.out.substr(failed.out.size() - 33), "\n<calc error>,1,,,2+,estimated,0\n")
      << failed.out;
  EXPECT_EQ(failed.status, 1);
  const RunResult json = RunRoll({"--odds", "--seed", "1", "--odds-format", "json", "2+"});
  EXPECT_EQ(json.out,
            "{\"die_value\":\"2+\",\"failure\":\"<calc error>\",\"message\":\"every roll "
            "gives <calc error>\"}\n");
  EXPECT_EQ(json.status, 1);
  const RunResult fine = RunRoll({"--odds", "--odds-format", "json", "", "1d0"});
  EXPECT_NE(fine.out.find("\"min\":0,\"max\":0,"), std::string::npos) << fine.out;
  EXPECT_NE(fine.out.find("\"min\":1,\"max\":1,"), std::string::npos) << fine.out;
  EXPECT_EQ(fine.status, 0);
}

// Without a die value, --odds takes its die values from standard input as a roll does (blank
// lines skipped, a CR LF line end not part of the value): the output and status of arguments.
TEST(ZorvaneRoll, OddsReadDieValuesFromStandardInput) {
  const std::vector<std::string> options = {"--odds", "--seed", "1", "--odds-format", "csv"};
  std::vector<std::string> withValues = options;
  for (const char* value : {"3d6", "2+", "1d4"}) withValues.emplace_back(value);
  const RunResult fromArguments = RunRoll(withValues);
  ASSERT_NE(fromArguments.out.find("\n4,0.25,0.25,1,1d4,exact,\n"), std::string::npos)
      << fromArguments.out;
  const RunResult fromInput = RunRoll(options, "3d6\n \t\n2+\r\n\n1d4");
  EXPECT_EQ(fromInput.out, fromArguments.out);
  EXPECT_EQ(fromInput.status, 1);
}

TEST(ZorvaneRoll, ScriptsAreRepeatableWithASeed) {
  const ScriptFile script("var n\nvar i\nfor i = 1 to 20\nn = n + 3d6\nnext\ntime\nresult = n\n");
  const std::vector<std::string> args = {"--script", script.path(), "--trace", "--repeat", "3"};
  auto seeded = [&](const char* seed) {
    std::vector<std::string> a = {"--seed", seed};
    a.insert(a.end(), args.begin(), args.end());
    return RunRoll(a);
  };
  const RunResult first = seeded("9");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("00:00:00\n"), std::string::npos) << first.out;  // the clock is fixed
  EXPECT_EQ(seeded("9").out, first.out);
  EXPECT_NE(seeded("10").out, first.out);
}

struct DialogCase {
  const char* name;
  std::string input;  // standard input: the person's answers
  std::string out;    // the result line
  std::string asked;  // a text that standard error must hold
};

TEST(ZorvaneRoll, GetReadsANumberFromStandardInput) {
  const ScriptFile script("var n\nn = 5\nget n\nresult = n\n");
  const DialogCase cases[] = {
      {"a number", "7\n", "7\n", "Please enter a number for variable n (now 5): "},
      {"the longest numeric prefix", "12abc\n", "12\n", ""},
      {"an exponent", "1e3\n", "1000\n", ""},
      {"no number", "abc\n", "0\n", ""},
      {"an empty line is the close box", "\n", "0\n", ""},
      {"end of input is the close box", "", "0\n", ""},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunRoll({"--script", script.path()}, c.input);
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(run.err.find(c.asked), std::string::npos) << run.err;
  }
  const ScriptFile prompted("var size\nget size, How big?\nresult = size\n");
  const RunResult run = RunRoll({"--script", prompted.path()}, std::string("3\n"));
  EXPECT_EQ(run.out, "3\n");
  EXPECT_EQ(run.err, "How big? (now 0): ");
}

TEST(ZorvaneRoll, PicklistShowsTheSortedItemsAndGivesTheItemsOwnNumber) {
  // pear is item 1 and apple item 2; sorted, apple is the first row.
  const ScriptFile script(
      "list w\nlistbegin w\nitem pear\nitem apple\nitem Banana\nlistend\nvar k\n"
      "picklist w, k, 3, \"Which fruit?\"\nresult = k\n");
  const DialogCase cases[] = {
      {"first row is apple", "1\n", "2\n",
       "Which fruit?\n  1) apple\n *2) Banana\n  3) pear\nPick 1-3 (Enter keeps *, 0 or c cancels): "},
      {"last row is pear", "3\n", "1\n", ""},
      {"0 is Cancel", "0\n", "0\n", ""},
      {"c is Cancel", " c \n", "0\n", ""},
      {"an empty line closes: the default", "\n", "3\n", ""},
      {"end of input closes: the default", "", "3\n", ""},
      {"a row that is not there asks again", "4\nx\n1\n", "2\n",
       "cancels): Pick 1-3 (Enter keeps *, 0 or c cancels): Pick 1-3"},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunRoll({"--script", script.path()}, c.input);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find(c.asked), std::string::npos) << run.err;
  }
}

TEST(ZorvaneRoll, PauseWaitsForALineAndCIsCancel) {
  const ScriptFile script("var n\nn = 1\npause\nresult = n + 1\n");
  const DialogCase cases[] = {
      {"Enter continues", "\n", "2\n", "Paused: press Enter to continue"},
      {"end of input continues", "", "2\n", ""},
      {"c stops the script", "c\n", "<break>\n", ""},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunRoll({"--script", script.path()}, c.input);
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(run.err.find(c.asked), std::string::npos) << run.err;
  }
  // Answers are taken in order: the GET gets the line after the pause's.
  const ScriptFile both("var n\npause\nget n\nresult = n\n");
  EXPECT_EQ(RunRoll({"--script", both.path()}, std::string("\n8\n")).out, "8\n");
}

// Each repeat is a run of its own, which starts with the break cleared: the pause's Cancel ends
// the run it broke, not the repeats after it (Ctrl-C ends them all, tested below).
TEST(ZorvaneRoll, PauseCancelEndsOnlyItsOwnRepeat) {
  const ScriptFile script("pause\nresult = 7\n");
  const RunResult run =
      RunRoll({"--script", script.path(), "--repeat", "3"}, std::string("\nc\n\n"));
  EXPECT_EQ(run.out, "7\n<break>\n7\n");
  EXPECT_EQ(run.status, 1);
}

TEST(ZorvaneRoll, OutputWindowsPrintTaggedLinesBetweenTheResults) {
  const ScriptFile script(
      "var hp\nhp = 12\nopen window stats\nopen window b\nprintnl stats, \"Life \" hp\n"
      "print b, \"x\"\nprint b, \"y\"\nprint b\nclear window b\nclose window stats\n"
      "open window c\nprintnl c, 2+3\ndisplay\nresult = 1\n");
  const RunResult run = RunRoll({"--script", script.path(), "1+1", "<current script>"});
  EXPECT_EQ(run.out,
            "2\n"
            "[Output Window  1: stats] Life 12\n"
            "[Output Window  2: b] x\n"
            "[Output Window  2: b] y\n"
            "[Output Window  1: c] 5\n"
            "1\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "Calc: 12= 12\n[Display] \n");  // the log so far, then the result
}
// A DISPLAY in a loop writes each line of the log once: what the log gained since the last
// DISPLAY of the run (all of it after CLEARLOG), not the whole log again every time.
TEST(ZorvaneRoll, DisplayWritesWhatTheLogGained) {
  const ScriptFile script(
      "var x\nvar i\nfor i = 1 to 3\nx = i\ndisplay\nnext\nclearlog\nx = 9\ndisplay\n"
      "result = x\n");
  const RunResult run = RunRoll({"--script", script.path(), "--repeat", "2"});
  EXPECT_EQ(run.out, "9\n9\n");
  const std::string once =
      "Calc: 1= 1\n[Display] \nCalc: 2= 2\n[Display] \nCalc: 3= 3\n[Display] \n"
      "Calc: 9= 9\n[Display] \n";
  EXPECT_EQ(run.err, once + once);  // each run shows its own log from its start
}

// zorvane-roll running beside the test, with SIGINT at its default action (the test runner may
// ignore it) and standard input held open, so that a read blocks until the test says.
class RunningRoll {
 public:
  explicit RunningRoll(const std::vector<std::string>& args) {
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      posix_spawn_file_actions_addclose(&actions, fd);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argvText{ZORVANE_ROLL, "--no-settings"};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, ZORVANE_ROLL, &actions, &attr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  ~RunningRoll() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {input_, out_, err_})
      if (fd >= 0) close(fd);
  }

  // Reads both outputs until standard error holds `wanted` or ten seconds have passed.
  bool WaitForError(const std::string& wanted) {
    Drain([&] { return run_.err.find(wanted) != std::string::npos; });
    return run_.err.find(wanted) != std::string::npos;
  }

  // Reads both outputs until standard output holds `wanted` or ten seconds have passed.
  bool WaitForOutput(const std::string& wanted) {
    Drain([&] { return run_.out.find(wanted) != std::string::npos; });
    return run_.out.find(wanted) != std::string::npos;
  }

  // Reads both outputs until standard output holds `bytes` bytes or ten seconds have passed.
  bool WaitForOutputBytes(std::size_t bytes) {
    Drain([&] { return run_.out.size() >= bytes; });
    return run_.out.size() >= bytes;
  }

  // Writes to the program's standard input; CloseInput ends it.
  void Send(const std::string& text) {
    EXPECT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void CloseInput() {
    close(input_);
    input_ = -1;
  }

  void Interrupt() { kill(pid_, SIGINT); }

  // Reads until the program has closed its outputs (at most ten seconds), then reaps it;
  // a program still running then is killed and reported as not exited.
  RunResult Finish() {
    Drain([] { return false; });
    int wstatus = 0;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
      ended = waitpid(pid_, &wstatus, WNOHANG) == pid_;
      if (!ended) usleep(20000);
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &wstatus, 0);
      wstatus = -1;
    }
    pid_ = -1;
    run_.exited = ended && WIFEXITED(wstatus);
    run_.status = run_.exited ? WEXITSTATUS(wstatus) : -1;
    signalled_ = ended && WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    return run_;
  }
  int signalled() const { return signalled_; }

 private:
  template <class Done>
  void Drain(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((outOpen_ || errOpen_) && !done() && std::chrono::steady_clock::now() < deadline) {
      pollfd fds[2];
      nfds_t count = 0;
      if (outOpen_) fds[count++] = {out_, POLLIN, 0};
      if (errOpen_) fds[count++] = {err_, POLLIN, 0};
      if (poll(fds, count, 100) <= 0) continue;
      for (nfds_t k = 0; k < count; ++k) {
        if (fds[k].revents == 0) continue;
        if (fds[k].fd == out_) AppendFrom(out_, run_.out, outOpen_);
        else AppendFrom(err_, run_.err, errOpen_);
      }
    }
  }

  pid_t pid_ = -1;
  int input_ = -1, out_ = -1, err_ = -1;
  bool outOpen_ = true, errOpen_ = true;
  RunResult run_;
  int signalled_ = 0;
};

TEST(ZorvaneRoll, CtrlCBreaksARunningScript) {
  // DISPLAY tells the test that the run is under way; the loop never ends by itself.
  const ScriptFile endless("var n\ndisplay\n:again\nn = n + 1\ngoto again\n");
  RunningRoll run({"--script", endless.path(), "--trace"});
  ASSERT_TRUE(run.WaitForError("[Display]"));
  run.Interrupt();
  const RunResult ended = run.Finish();
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.out, "BREAK: ESC key pressed or Pause 'Cancel' pressed.\n<break>\n");
}

TEST(ZorvaneRoll, CtrlCEndsAWaitForAnAnswer) {
  const ScriptFile asking("var n\nget n, Dice?\nresult = n\n");
  RunningRoll run({"--script", asking.path()});
  ASSERT_TRUE(run.WaitForError("Dice? (now 0): "));
  run.Interrupt();
  const RunResult ended = run.Finish();
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.out, "<break>\n");
}

// Chained dice letters roll for hours; the break ends that die value's repeat, and the next die
// value is rolled.
TEST(ZorvaneRoll, CtrlCBreaksARollAndItsRepeat) {
  RunningRoll run(
      {"--no-settings", "--long-results", "off", "--repeat", "3", std::string(24, 'd'), "1d1"});
  usleep(500000);
  run.Interrupt();
  const RunResult ended = run.Finish();
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.out, "<break>\n1\n1\n1\n");
}

// A roll of 4d6 is over in a fraction of a microsecond, so a Ctrl-C mostly comes after its last
// chance to break it: it must still end the repeat, as a break does (status 1), or, landing
// between two rolls, end the program at once. A lost one leaves a million million rolls to go.
TEST(ZorvaneRoll, CtrlCEndsARepeatOfQuickRolls) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    RunningRoll run({"--long-results", "off", "--repeat", "1000000000000", "4d6"});
    // Read while it rolls, so that the Ctrl-C finds it rolling, not waiting for the pipe. Its
    // first block of results says it is rolling; how soon more follow depends on the machine.
    ASSERT_TRUE(run.WaitForOutputBytes(1));
    run.Interrupt();
    const RunResult ended = run.Finish();
    if (ended.exited) {
      EXPECT_EQ(ended.status, 1);
      EXPECT_EQ(ended.err, "");
    } else {
      EXPECT_EQ(run.signalled(), SIGINT) << "the Ctrl-C was lost: the repeat ran on";
    }
  }
}

TEST(ZorvaneRoll, SecondCtrlCEndsTheProgram) {
  // With BREAKOFF the first Ctrl-C only leaves a break pending; the run goes on.
  const ScriptFile endless("var n\nbreakoff\ndisplay\n:again\nn = n + 1\ngoto again\n");
  RunningRoll run({"--script", endless.path()});
  ASSERT_TRUE(run.WaitForError("[Display]"));
  run.Interrupt();
  usleep(200000);
  run.Interrupt();
  const RunResult ended = run.Finish();
  EXPECT_FALSE(ended.exited);
  EXPECT_EQ(run.signalled(), SIGINT);
}

TEST(ZorvaneRoll, BadUsageExitsWithStatusTwoAndAReason) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus", "3d6"},
      {"--seed"},
      {"--seed", "abc", "3d6"},
      {"--seed", "-1", "3d6"},
      {"--seed", "18446744073709551616", "3d6"},
      {"--repeat", "0", "3d6"},
      {"--repeat", "2x", "3d6"},
      {"--long-results", "maybe", "3d6"},
      {"--trace=yes", "3d6"},
      {"--define", "dX = 1 to 1E20", "3dX"},
      // A minus and a letter other than the die letter is an option word, known or not.
      {"-v"},
      {"3d6", "-x2"},
      {"-hV"},
      {"-e5"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const RunResult run = RunRoll(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("zorvane-roll: ")) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
  }
}

TEST(ZorvaneRoll, HelpAndVersion) {
  const RunResult help = RunRoll({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: zorvane-roll [OPTIONS] [DIE_VALUE ...]\n"));
  EXPECT_NE(help.out.find("--seed"), std::string::npos);
  EXPECT_EQ(RunRoll({"3d6", "-h"}).out, help.out);
  EXPECT_NE(help.out.find("  -V, --version "), std::string::npos) << help.out;

  const RunResult version = RunRoll({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("zorvane-roll [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
  EXPECT_EQ(RunRoll({"-V"}).out, version.out);
}

TEST(ZorvaneRoll, SeedMakesRunsRepeatable) {
  const std::vector<std::string> args = {"--trace", "--repeat", "50", "3d6", "2d20+d4"};
  auto seeded = [&](const char* seed) {
    std::vector<std::string> a = {"--seed", seed};
    a.insert(a.end(), args.begin(), args.end());
    return RunRoll(a);
  };
  const RunResult first = seeded("42");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(seeded("42").out, first.out);
  EXPECT_NE(seeded("43").out, first.out);
  EXPECT_NE(seeded("0").out, seeded("18446744073709551615").out);
  // Without a seed every run is new.
  EXPECT_NE(RunRoll(args).out, RunRoll(args).out);
}

TEST(ZorvaneRoll, ThreeD6StaysWithinItsRangeAndTheTraceAddsUp) {
  const std::regex line("3d6= \\+([1-6])\\+([1-6])\\+([1-6])= ([0-9]+)\nCalc: \\4= \\4\n\\4\n");
  std::set<long> seen;
  for (int seed = 1; seed <= 20; ++seed) {
    const RunResult run =
        RunRoll({"--seed", std::to_string(seed), "--trace", "--repeat", "50", "3d6"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::size_t rolls = 0;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line);
         it != std::sregex_iterator(); ++it, ++rolls) {
      const auto& m = *it;
      const long total = std::stol(m[4]);
      EXPECT_EQ(std::stol(m[1]) + std::stol(m[2]) + std::stol(m[3]), total) << m[0];
      seen.insert(total);
    }
    EXPECT_EQ(rolls, 50u) << run.out;

    const RunResult plain = RunRoll({"--seed", std::to_string(seed), "--repeat", "50", "3d6"});
    for (long v : Results(plain.out)) {
      EXPECT_GE(v, 3);
      EXPECT_LE(v, 18);
    }
  }
  EXPECT_GE(seen.size(), 12u);
}

TEST(ZorvaneRoll, SentenceNamesTheNormalisedDieValue) {
  const std::regex sentence(" rolls ([0-9]+) on 3d6\n");
  for (const char* typed : {"3d6", "  3d  "}) {
    SCOPED_TRACE(typed);
    const RunResult run = RunRoll({"--sentence", typed});
    std::smatch m;
    ASSERT_TRUE(std::regex_match(run.out, m, sentence)) << run.out;
    EXPECT_GE(std::stol(m[1]), 3);
    EXPECT_LE(std::stol(m[1]), 18);
  }
  // Invalid UTF-8 reaches the engine as U+FFFD and comes back out as its UTF-8 bytes.
  const RunResult invalid = RunRoll({"--sentence", "1+\xFF"});
  EXPECT_TRUE(invalid.out.starts_with(" rolls ")) << invalid.out;
  EXPECT_TRUE(invalid.out.ends_with(" on 1+\xEF\xBF\xBD\n")) << invalid.out;
}

TEST(ZorvaneRoll, DefinitionsFileSuppliesDieTypes) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::filesystem::path defs = dir / ("zorvane-cli-" + std::to_string(getpid()) + ".def");
  std::ofstream(defs, std::ios::binary)
      << "; This file contains the Die Definitions and Always Add items\r\n"
      << "Define dQ = 5 to 5 ; always five\r\n3d6\r\n";
  const RunResult run = RunRoll({"--defs", defs.string(), "2dQ"});
  EXPECT_EQ(run.out, "10\n");
  EXPECT_EQ(run.status, 0) << run.err;

  // A relative path starting with "./" is read as well.
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const RunResult relative = RunRoll({"--defs", "./" + defs.filename().string(), "2dQ"});
  std::filesystem::current_path(saved);
  EXPECT_EQ(relative.out, "10\n");
  std::filesystem::remove(defs);

  // An empty file defines nothing and is left as it is.
  std::ofstream(defs, std::ios::binary).close();
  const RunResult empty = RunRoll({"--defs", defs.string(), "2+2"});
  EXPECT_EQ(empty.out, "4\n");
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(defs));
  std::filesystem::remove(defs);

  // A file that is not a regular one, such as a pipe, is read as well.
  const RunResult piped =
      RunRoll({"--defs", "/dev/stdin", "2dQ"}, std::string("define dQ = 5 to 5\n"));
  EXPECT_EQ(piped.out, "10\n");
  EXPECT_EQ(piped.status, 0) << piped.err;
}

TEST(ZorvaneRoll, FilesNamedByOptionsThatCannotBeReadAreUsageErrors) {
  const ScriptFile plain("result = 1\n");
  std::string lines;
  for (int i = 0; i < 32768; ++i) lines += "x = 1\n";
  const ScriptFile tooManyLines(lines);
  const ScriptFile blankLines(std::string(1'000'001, '\n'));
  const std::string folder = std::filesystem::temp_directory_path().string();
  struct Case {
    const char* name;
    const char* option;
    std::string path;
    std::string reason;  // the system's words for the failure
  };
  std::vector<Case> cases = {
      {"missing definitions file", "--defs", plain.path() + ".gone", std::strerror(ENOENT)},
      {"folder as definitions file", "--defs", folder, std::strerror(EISDIR)},
      {"definitions path through a file", "--defs", plain.path() + "/x", std::strerror(ENOTDIR)},
      {"missing script", "--script", plain.path() + ".gone", std::strerror(ENOENT)},
      {"folder as script", "--script", folder, std::strerror(EISDIR)},
      {"script path through a file", "--script", plain.path() + "/x", std::strerror(ENOTDIR)},
      // Opens, but its first read fails: nothing is mapped at address 0.
      {"definitions file that fails to read", "--defs", "/proc/self/mem", std::strerror(EIO)},
      {"script that fails to read", "--script", "/proc/self/mem", std::strerror(EIO)},
      // Sources without end stop at a limit instead of taking all memory.
      {"endless script line", "--script", "/dev/zero", "line 1 is longer than 32766 characters"},
      {"endless definitions line", "--defs", "/dev/zero",
       "line 1 is longer than 1048576 characters"},
      {"script of too many lines", "--script", tooManyLines.path(), "more than 32767 lines"},
      {"definitions file of too many lines", "--defs", blankLines.path(),
       "more than 1000000 lines"},
  };
  // Permissions bind only a user who is not root.
  const ScriptFile locked("result = 1\n");
  std::filesystem::permissions(locked.path(), std::filesystem::perms::none);
  if (geteuid() != 0) {
    cases.push_back(
        {"unreadable definitions file", "--defs", locked.path(), std::strerror(EACCES)});
    cases.push_back({"unreadable script", "--script", locked.path(), std::strerror(EACCES)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunRoll({c.option, c.path, "4dF"});
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("zorvane-roll: " + std::string(c.option) + ": " + c.path +
                                    ": " + c.reason + "\n"))
        << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
  }
}

TEST(ZorvaneRoll, FailedWritesOfStandardOutputEndWithStatusOne) {
  const ScriptFile window("open window w\nprintnl w, \"hello\"\nresult = 1\n");
  // Without an end of its own: the failed output has to stop it.
  const ScriptFile endless("open window w\n:again\nprintnl w, \"more\"\ngoto again\n");
  const std::vector<std::vector<std::string>> cases = {
      {"3d6"},
      {"--repeat", "1000000", "--trace", "3d6"},
      {"--script", window.path()},
      {"--script", endless.path()},
      {"--help"},
      {"--version"},
  };
  const std::string message =
      std::string("zorvane-roll: cannot write standard output: ") + std::strerror(ENOSPC) + "\n";
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const RunResult run = RunRoll(args, {}, {}, "/dev/full");
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, message);
  }
}

TEST(ZorvaneRoll, AnswersEachDieValueBeforeTheNextArrives) {
  // Standard input stays open between the lines, as a co-process keeps it.
  RunningRoll run({"--sentence"});
  run.Send("2+3\n");
  EXPECT_TRUE(run.WaitForOutput(" rolls 5 on 2+3\n"));
  run.Send("=4*2\n");
  EXPECT_TRUE(run.WaitForOutput(" rolls 8 on =4*2\n"));
  run.CloseInput();
  const RunResult ended = run.Finish();
  EXPECT_EQ(ended.out, " rolls 5 on 2+3\n rolls 8 on =4*2\n");
  EXPECT_EQ(ended.status, 0);

  // So does a script's output window before the script waits for an answer.
  const ScriptFile asking("var n\nopen window w\nprintnl w, \"first\"\nget n, Dice?\nresult = n\n");
  RunningRoll script({"--script", asking.path()});
  EXPECT_TRUE(script.WaitForOutput("[Output Window  1: w] first\n"));
  script.Send("3\n");
  EXPECT_TRUE(script.WaitForOutput("3\n"));
  script.CloseInput();
  EXPECT_EQ(script.Finish().status, 0);
}

TEST(ZorvaneRoll, ReadsDieValuesFromStandardInput) {
  // Blank lines (spaces and tabs only, or a lone CR) are skipped.
  const RunResult run = RunRoll({"--sentence"}, std::string("2+3\n7MOD3*2\r\n\n \t \n\r\n  2+\n4"));
  EXPECT_EQ(run.out,
            " rolls 5 on 2+3\n rolls 2 on 7MOD3*2\n rolls <calc error> on 2+\n rolls 4 on 4\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");  // no prompt when standard input is not a terminal

  EXPECT_EQ(RunRoll({}, std::string("")).out, "");
  EXPECT_EQ(RunRoll({"--repeat", "2"}, std::string("1+1\n")).out, "2\n2\n");
  // The bytes of "\u00e9" in UTF-8 are the two units of "\u00c3\u00a9", the line before: it is
  // typed anew all the same.
  EXPECT_EQ(RunRoll({"--sentence"}, std::string("\xC3\x83\xC2\xA9\n\xC3\xA9\n")).out,
            " rolls 0 on \xC3\x83\xC2\xA9\n rolls 0 on \xC3\xA9\n");
}

// A line of standard input that the box holds already is rolled on in the repeats of the line
// before it. Lines that leave the box as it is, lines that change it, blank ones and one-line
// scripts between them must give what the same die values give as arguments, each typed into
// the box, from the same seed.
TEST(ZorvaneRoll, LinesLikeTheOneBeforeRollAsTheDieValuesGivenAsArguments) {
  const std::vector<std::string> values = {
      "4d6",  "4d6",  "4d6", " 3d ", " 3d ", "3d6",   "3d6",   "=1d6",  "3d6",   "4D6", "4D6",
      "=2d6", "=2d6", "d",   "d6",   "d6",   "1d6+1", "1d6+1", "\t4d6", "\t4d6", "4d6"};
  std::string lines;
  for (const std::string& value : values) {
    lines += value + (value == "3d6" ? "\r\n" : "\n");
    if (value == " 3d ") lines += " \t\n";
  }
  for (const char* repeat : {"1", "3"}) {
    for (const char* longResults : {"off", "on"}) {
      SCOPED_TRACE(std::string("--repeat ") + repeat + " --long-results " + longResults);
      const std::vector<std::string> options = {"--seed",         "11",       "--repeat", repeat,
                                                "--long-results", longResults};
      std::vector<std::string> asArguments = options;
      asArguments.push_back("--");
      asArguments.insert(asArguments.end(), values.begin(), values.end());
      const RunResult fromLines = RunRoll(options, lines);
      const RunResult fromArguments = RunRoll(asArguments);
      EXPECT_EQ(fromLines.out, fromArguments.out);
      EXPECT_EQ(fromLines.status, 0);
      EXPECT_EQ(fromArguments.status, 0);
      EXPECT_EQ(std::count(fromLines.out.begin(), fromLines.out.end(), '\n'),
                static_cast<long>(values.size()) * std::stol(repeat));
    }
  }
}

// zorvane-roll with a pseudo-terminal as its standard input, output and error, in a session of
// its own, and its history in `stateHome` instead of the user's.
class TerminalRoll {
 public:
  explicit TerminalRoll(const std::filesystem::path& stateHome) {
    int slave = -1;
    EXPECT_EQ(openpty(&master_, &slave, nullptr, nullptr, nullptr), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      posix_spawn_file_actions_adddup2(&actions, slave, fd);
    posix_spawn_file_actions_addclose(&actions, master_);
    posix_spawn_file_actions_addclose(&actions, slave);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);

    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e)
      if (!std::string_view(*e).starts_with("XDG_STATE_HOME=")) envText.emplace_back(*e);
    envText.push_back("XDG_STATE_HOME=" + stateHome.string());
    std::vector<char*> env;
    for (auto& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    std::string program = ZORVANE_ROLL;
    std::string noSettings = "--no-settings";
    char* argv[] = {program.data(), noSettings.data(), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, ZORVANE_ROLL, &actions, &attr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(slave);
  }
  ~TerminalRoll() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }

  // Reads what the terminal shows until `wanted` has appeared since the last call that found
  // its text, or the time is up.
  bool ReadUntil(const std::string& wanted,
                 std::chrono::milliseconds patience = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (seen_.find(wanted, from_) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 200) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      seen_.append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t at = seen_.find(wanted, from_);
    if (at == std::string::npos) return false;
    from_ = at + wanted.size();
    return true;
  }

  // Types the keys once the prompt edits the line: keys that come sooner meet the terminal's
  // own line discipline, which echoes them and makes a Ctrl-D a NUL.
  void Type(const std::string& keys) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    termios mode{};
    while (tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) != 0 &&
           std::chrono::steady_clock::now() < deadline)
      usleep(1000);
    EXPECT_EQ(mode.c_lflag & ICANON, 0u) << "the prompt never began to edit";
    EXPECT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Ends the input with Ctrl-D; true when the program then exited with status 0.
  bool EndInput() {
    Type("\x04");
    int wstatus = 0;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
      // Drains the terminal so that the program never blocks on it.
      ReadUntil("\x01", std::chrono::milliseconds(50));
      ended = waitpid(pid_, &wstatus, WNOHANG) == pid_;
      // Once the program has let go of the terminal, reading returns at once: give its exit
      // time to finish instead of spinning through the tries.
      if (!ended) usleep(50000);
    }
    if (!ended) return false;
    pid_ = -1;
    return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
  }

  const std::string& seen() const { return seen_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string seen_;
  std::size_t from_ = 0;
};

// A temporary directory for the length of a test.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvane-cli-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
  }
  ~TemporaryDirectory() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(ZorvaneRoll, PromptsWhenStandardInputIsATerminal) {
  const TemporaryDirectory state;
  TerminalRoll run(state.path());
  EXPECT_TRUE(run.ReadUntil("roll> ")) << run.seen();
  run.Type("2+3\n");
  // The line is echoed; the result and the next prompt follow it.
  EXPECT_TRUE(run.ReadUntil("5\r\nroll> ")) << run.seen();
  EXPECT_TRUE(run.EndInput()) << run.seen();
}

TEST(ZorvaneRoll, ThePromptEditsLinesAndKeepsTheirHistoryBetweenRuns) {
  const TemporaryDirectory state;
  const std::string up = "\x1b[A";
  {
    TerminalRoll run(state.path());
    ASSERT_TRUE(run.ReadUntil("roll> ")) << run.seen();
    run.Type(
        "+3\x01"
        "2\r");  // Ctrl-A goes to the start of the line: 2+3
    EXPECT_TRUE(run.ReadUntil("\r\n5\r\nroll> ")) << run.seen();
    run.Type("   \r");  // a blank line: nothing rolled, nothing kept
    EXPECT_TRUE(run.ReadUntil("roll> ")) << run.seen();
    run.Type("=2*4\r");
    EXPECT_TRUE(run.ReadUntil("8\r\nroll> ")) << run.seen();
    run.Type(up + up + "\r");  // the line before the last
    EXPECT_TRUE(run.ReadUntil("5\r\nroll> ")) << run.seen();
    EXPECT_TRUE(run.EndInput()) << run.seen();
  }
  std::ifstream file(state.path() / "zorvane" / "history", std::ios::binary);
  const std::string history{std::istreambuf_iterator<char>(file), {}};
  EXPECT_NE(history.find("\n=2*4\n"), std::string::npos) << history;
  EXPECT_EQ(history.find("   "), std::string::npos) << history;

  TerminalRoll again(state.path());
  ASSERT_TRUE(again.ReadUntil("roll> ")) << again.seen();
  again.Type(up + "\r");  // the newest line of the run before
  EXPECT_TRUE(again.ReadUntil("5\r\nroll> ")) << again.seen();
  EXPECT_TRUE(again.EndInput()) << again.seen();
}

TEST(ZorvaneRoll, AnyBytesOfAnyLengthNeverCrashIt) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(1, 255);
  std::string noise(100000, ' ');
  for (char& c : noise) c = static_cast<char>(byte(random));

  const RunResult argument = RunRoll({noise});
  EXPECT_TRUE(argument.exited);
  EXPECT_TRUE(argument.status == 0 || argument.status == 1) << argument.status;
  EXPECT_EQ(argument.err.find("internal error"), std::string::npos) << argument.err.substr(0, 500);

  // Through standard input any byte may occur, NUL and line ends included.
  std::uniform_int_distribution<int> anyByte(0, 255);
  for (char& c : noise) c = static_cast<char>(anyByte(random));
  const RunResult lines = RunRoll({"--trace"}, noise);
  EXPECT_TRUE(lines.exited);
  EXPECT_TRUE(lines.status == 0 || lines.status == 1) << lines.status;
  EXPECT_EQ(lines.err.find("internal error"), std::string::npos) << lines.err.substr(0, 500);
}

}  // namespace

namespace {

// A copy of zorvane-roll in a directory of its own, with settings files beside it: the
// program's own directory is where it looks for them.
class InstalledCopy {
 public:
  InstalledCopy() {
    char pattern[] = "/tmp/zorvane-roll-XXXXXX";
    directory_ = mkdtemp(pattern);
    program_ = directory_ + "/zorvane-roll";
    std::filesystem::copy_file(ZORVANE_ROLL, program_);
  }
  ~InstalledCopy() { std::filesystem::remove_all(directory_); }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(directory_ + "/" + name, std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream file(directory_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(directory_ + "/" + name);
  }
  const std::string& program() const { return program_; }

 private:
  std::string directory_, program_;
};

}  // namespace

TEST(ZorvaneRoll, ReadsTheUsersSettingsWithoutChangingThem) {
  const InstalledCopy copy;
  const std::string ini = "[Settings]\r\nDieType=10\r\nLongResults=0\r\n";
  const std::string def = "define dZ = 7 to 7\r\n";
  copy.Write("zorvane.ini", ini);
  copy.Write("zorvane.def", def);
  copy.Write("zorvane.dat", "");

  const RunResult read = RunRoll({"--sentence", "2d", "--trace", "3dZ"}, {}, copy.program());
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_TRUE(read.out.starts_with(" rolls ")) << read.out;
  EXPECT_NE(read.out.find(" on 2d10\n"), std::string::npos) << read.out;
  // LongResults off: no trace before the sentence of 3dZ.
  EXPECT_NE(read.out.find("\n rolls 21 on 3dZ"), std::string::npos) << read.out;
  EXPECT_EQ(copy.Read("zorvane.ini"), ini);
  EXPECT_EQ(copy.Read("zorvane.def"), def);
  EXPECT_TRUE(copy.Exists("zorvane.dat"));  // an empty file is left alone
  EXPECT_FALSE(copy.Exists("zorvane.ini.tmp"));

  const RunResult ignored =
      RunRoll({"--no-settings", "--sentence", "2d", "3dZ"}, {}, copy.program());
  EXPECT_NE(ignored.out.find(" on 2d6\n"), std::string::npos) << ignored.out;
  EXPECT_EQ(ignored.out.find(" rolls 21 on 3dZ"), std::string::npos) << ignored.out;
}

// An installed program, with no settings file beside it: the per-user folder holds them.
TEST(ZorvaneRoll, WithoutSettingsBesideItReadsThePerUserFolder) {
  const InstalledCopy copy;
  char pattern[] = "/tmp/zorvane-config-XXXXXX";
  const std::filesystem::path config = mkdtemp(pattern);
  std::filesystem::create_directory(config / "zorvane");
  std::ofstream(config / "zorvane" / "zorvane.ini", std::ios::binary)
      << "[Settings]\r\nDieType=10\r\n";
  const char* saved = getenv("XDG_CONFIG_HOME");
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const RunResult perUser = RunRoll({"--sentence", "2d"}, {}, copy.program());
  // A zorvane.ini beside the program makes it a portable copy: the per-user folder is not read.
  copy.Write("zorvane.ini", "");
  const RunResult portable = RunRoll({"--sentence", "2d"}, {}, copy.program());
  if (saved) setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(config);

  EXPECT_TRUE(perUser.out.ends_with(" on 2d10\n")) << perUser.out << perUser.err;
  EXPECT_TRUE(portable.out.ends_with(" on 2d6\n")) << portable.out << portable.err;
}

namespace {

// The roll log: kept only with --log, in $XDG_STATE_HOME (a folder of this test's own), read by
// --log-stats; a log that cannot be written costs no roll.
class RollLogCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ =
        std::filesystem::temp_directory_path() / ("zorvane_cli_log_" + std::to_string(getpid()));
    std::filesystem::remove_all(state_);
    if (const char* old = getenv("XDG_STATE_HOME")) saved_ = old;
    setenv("XDG_STATE_HOME", state_.c_str(), 1);
    log_ = state_ / "zorvane" / "rolls";
  }
  void TearDown() override {
    if (saved_) setenv("XDG_STATE_HOME", saved_->c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
    std::filesystem::remove_all(state_);
  }
  std::size_t LoggedLines() const {
    std::ifstream in(log_);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  }

  std::filesystem::path state_, log_;
  std::optional<std::string> saved_;
};

TEST_F(RollLogCliTest, RollsAreLoggedOnlyWithLogAndJudgedByLogStats) {
  EXPECT_EQ(RunRoll({"--seed", "3", "1d6"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(log_));
  const RunResult rolled = RunRoll({"--seed", "3", "--log", "--repeat", "5", "d6", "=2+2"});
  ASSERT_EQ(rolled.status, 0) << rolled.err;
  EXPECT_EQ(LoggedLines(), 10u);
  double sum = 0;
  std::istringstream results(rolled.out);
  for (int i = 0; i < 5; ++i) {
    std::string line;
    std::getline(results, line);
    sum += std::stod(line);
  }
  char mean[32];
  std::snprintf(mean, sizeof mean, "%.1f", sum / 5);

  // The die value is read as the box leaves it: "d6" as typed.
  const RunResult stats = RunRoll({"--log-stats", " d6 "});
  EXPECT_EQ(stats.status, 0) << stats.err;
  EXPECT_TRUE(stats.out.starts_with("5 rolls of d6, mean " + std::string(mean) + " against 3.5"))
      << stats.out;
  EXPECT_NE(stats.out.find("\nresult  rolled  expected\n"), std::string::npos) << stats.out;
  EXPECT_NE(stats.out.find("\n6       "), std::string::npos) << stats.out;  // every face

  const RunResult script = RunRoll({"--log-stats", "=2+2"});
  EXPECT_EQ(script.out.substr(0, script.out.find('\n')),
            "5 rolls of =2+2, mean 4.0 against 4.0: right on the odds");
  const RunResult none = RunRoll({"--log-stats", "2d6"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "no rolls of 2d6 in the log\n");
}

TEST_F(RollLogCliTest, AFullDiskCostsNoRoll) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::filesystem::create_directories(log_.parent_path());
  std::filesystem::create_symlink("/dev/full", log_);
  const RunResult run = RunRoll({"--log", "--repeat", "3", "2+3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "5\n5\n5\n");
  EXPECT_EQ(run.err, "zorvane-roll: cannot keep the roll log: " + log_.string() +
                         ": No space left on device\n");
}

}  // namespace
