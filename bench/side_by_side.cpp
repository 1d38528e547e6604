// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Times whole-process runs of several commands side by side: each round runs every command in
// turn (A B C, A B C, ...), so that a drift of the machine's speed falls on all of them alike.
//
//   side_by_side [--rounds R] [--launches K] [--input FILE] A ARGS... [--vs B ARGS...]...
//
// One sample is K launches of a command one after another (K > 1 for commands that take about a
// millisecond). Standard input is FILE (empty without --input), standard output and error go to
// /dev/null. One round before the first is run and not counted: it warms caches and page tables.
// Prints "ROUND COMMAND SECONDS PEAK" for each sample, COMMAND 0-based in the order given, SECONDS
// the wall time of the whole sample, PEAK the largest resident size of one launch in KiB. A command that exits other than with 0 ends the run with
// status 1 and says so on standard error: a failed roll has measured nothing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::vector<char*> argv;  // null-terminated
};

int Usage() {
  std::fputs(
      "usage: side_by_side [--rounds R] [--launches K] [--input FILE] A ARGS... "
      "[--vs B ARGS...]...\n",
      stderr);
  return 2;
}

bool ReadCount(const char* text, int& out) {
  const char* end = text + std::strlen(text);
  return std::from_chars(text, end, out).ec == std::errc{} && out >= 1;
}

// Runs the command once with the given input and raises `peak` (KiB) to its largest resident
// size; false (and a message) unless it exits with 0.
bool Launch(const Command& command, const char* input, long& peak) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failure =
      posix_spawnp(&pid, command.argv[0], &actions, nullptr, command.argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    std::fprintf(stderr, "side_by_side: cannot start %s: %s\n", command.argv[0],
                 std::strerror(failure));
    return false;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  if (usage.ru_maxrss > peak) peak = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "side_by_side: %s failed (status %d)\n", command.argv[0], status);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  int launches = 1;
  const char* input = "/dev/null";
  int i = 1;
  for (; i < argc && std::string_view(argv[i]).starts_with("--"); i += 2) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) return Usage();
    if (option == "--rounds") {
      if (!ReadCount(argv[i + 1], rounds)) return Usage();
    } else if (option == "--launches") {
      if (!ReadCount(argv[i + 1], launches)) return Usage();
    } else if (option == "--input") {
      input = argv[i + 1];
    } else {
      return Usage();
    }
  }
  std::vector<Command> commands(1);
  for (; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--vs") {
      commands.emplace_back();
      continue;
    }
    commands.back().argv.push_back(argv[i]);
  }
  for (Command& command : commands) {
    if (command.argv.empty()) return Usage();
    command.argv.push_back(nullptr);
  }

  for (int round = -1; round < rounds; ++round) {
    for (std::size_t c = 0; c < commands.size(); ++c) {
      long peak = 0;
      const auto start = std::chrono::steady_clock::now();
      for (int k = 0; k < launches; ++k)
        if (!Launch(commands[c], input, peak)) return 1;
      const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
      if (round >= 0) std::printf("%d %zu %.6f %ld\n", round, c, wall.count(), peak);
    }
  }
  return 0;
}
