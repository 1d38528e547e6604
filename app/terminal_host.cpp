// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "app/terminal_host.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>

#include "evaluate/number.h"
#include "evaluate/state.h"

namespace zorvane {

std::uint64_t EntropySeed() {
  std::random_device device;
  const std::uint64_t high = device();
  const std::uint64_t low = device();
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  return ((high << 32) | low) ^ ticks;
}

namespace {

// Written by the SIGINT handler and read between script lines: the only state the handler
// touches.
volatile std::sig_atomic_t gRunUnderWay = 0;
volatile std::sig_atomic_t gInterrupted = 0;
// A Ctrl-C came during a roll or run: taken by a Yield as the break, or after its last Yield
// (main thread only).
bool gInterruptedRun = false;

extern "C" void OnInterrupt(int) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  if (gRunUnderWay) {
    gInterrupted = 1;
  } else {
    // SIGINT is blocked inside its handler: the default action ends the program on return.
    raise(SIGINT);
  }
}

void WriteError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

bool ParseRow(std::string_view text, long& row) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), row);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

class TerminalOutputWindow final : public OutputWindow {
 public:
  TerminalOutputWindow(const Text& caption, StandardOutput* output, bool interactive)
      : tag_("[" + ToUtf8(caption) + "] "), output_(output), interactive_(interactive) {}

  Text GetText() const override { return text_; }

  // PRINT appends: only the piece is printed.
  void AppendText(const Text& piece) override {
    if (!closed_ && !piece.empty() && output_) Print(piece);
    text_ += piece;
  }

  // A new text is printed whole (CLEAR WINDOW sets "", which prints nothing).
  void SetText(const Text& text) override {
    if (!closed_ && !text.empty() && output_) Print(text);
    text_ = text;
  }

  void Close() override { closed_ = true; }

 private:
  void Print(TextView piece) {
    std::string& out = output_->buffer();
    std::size_t start = 0;
    while (start < piece.size()) {
      std::size_t end = start;
      while (end < piece.size() && piece[end] != u'\r' && piece[end] != u'\n') ++end;
      out += tag_;
      AppendUtf8(out, piece.substr(start, end - start));
      out.push_back('\n');
      if (end < piece.size() && piece[end] == u'\r' && end + 1 < piece.size() &&
          piece[end + 1] == u'\n')
        ++end;
      start = end + 1;
    }
    if (interactive_) output_->Flush();
    else output_->MaybeFlush();
  }

  std::string tag_;  // UTF-8
  Text text_;
  StandardOutput* output_;
  bool interactive_;
  bool closed_ = false;
};

}  // namespace

InputLine ReadInputLine(std::string& line, StandardOutput* output) {
  std::string_view read;
  const InputLine result = ReadInputLine(read, output);
  if (result == InputLine::Read) line.assign(read);
  return result;
}

namespace {

// Standard input as read: from `start` on not yet handed out; `ended` once it reached its end.
struct PendingInput {
  std::string bytes;
  std::size_t start = 0;
  bool ended = false;
};
PendingInput gInput;

// Waits for standard input and reads what it has into gInput: Read when bytes came, the input
// ended or a read was interrupted (the caller looks again), End when it cannot be read,
// Interrupted on Ctrl-C. Out of line, since a line that is there already is the common case.
[[gnu::noinline]] InputLine ReadMoreInput(StandardOutput* output) {
  // Standard input is read straight from its descriptor, with a poll that wakes every 100 ms:
  // a Ctrl-C that lands just before a blocking read would otherwise leave the read waiting for
  // a line that never comes.
  for (;;) {
    if (gInterrupted) return InputLine::Interrupted;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&input, 1, 0);
    if (ready == 0) {
      if (output) output->Flush();
      ready = poll(&input, 1, 100);
    }
    if (ready < 0 && errno != EINTR) return InputLine::End;
    if (ready <= 0) continue;
    // What was handed out goes once per read, not once per line.
    gInput.bytes.erase(0, gInput.start);
    gInput.start = 0;
    char chunk[4096];
    const ssize_t length = read(STDIN_FILENO, chunk, sizeof chunk);
    if (length > 0) {
      gInput.bytes.append(chunk, static_cast<std::size_t>(length));
    } else if (length == 0 || errno != EINTR) {
      gInput.ended = true;
    }
    return InputLine::Read;
  }
}

}  // namespace

InputLine ReadInputLine(std::string_view& line, StandardOutput* output) {
  for (;;) {
    // A plain scan for the line end: lines of a few bytes, where a library search costs more
    // than it finds.
    const char* const data = gInput.bytes.data();
    const char* const begin = data + gInput.start;
    const char* const stop = data + gInput.bytes.size();
    const char* end = begin;
    while (end != stop && *end != '\n') ++end;
    if (end != stop || (gInput.ended && begin != stop)) {
      std::size_t length = static_cast<std::size_t>(end - begin);
      if (length > 0 && begin[length - 1] == '\r') --length;
      line = std::string_view(begin, length);
      gInput.start = static_cast<std::size_t>(end - data) + (end != stop ? 1 : 0);
      return InputLine::Read;
    }
    if (gInput.ended) return InputLine::End;
    const InputLine more = ReadMoreInput(output);
    if (more != InputLine::Read) return more;
  }
}

void TerminalHost::InstallInterruptHandler() {
  struct sigaction old {};
  sigaction(SIGINT, nullptr, &old);
  if (old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: see ReadInputLine
  sigaction(SIGINT, &action, nullptr);
}

void TerminalHost::Yield() {
  if (output_ && output_->failed()) RunFlags().breakFlag = true;
  if (gInterrupted) {
    gInterrupted = 0;
    gInterruptedRun = true;
    RunFlags().breakFlag = true;
  }
}

void TerminalHost::RunUnderWay(bool underWay) {
  gRunUnderWay = underWay ? 1 : 0;
  if (underWay) {
    shownLog_ = 0;
    RunFlags().logCleared = false;
  }
  if (!underWay && gInterrupted) {
    gInterrupted = 0;
    gInterruptedRun = true;
  }
}

bool TerminalHost::TakeInterrupt() {
  const bool interrupted = gInterruptedRun;
  gInterruptedRun = false;
  return interrupted;
}

void TerminalHost::FlushOutput() {
  if (output_) output_->Flush();
}

void TerminalHost::Ask(const std::string& text) {
  FlushOutput();
  WriteError(text);
}

void TerminalHost::ShowMessage(const Text& text, const Text& /*title*/) {
  FlushOutput();
  std::string lines;
  AppendLines(lines, text);
  if (lines.empty()) lines.push_back('\n');
  WriteError(lines);
}

double TerminalHost::SecondsSinceMidnight() {
  return fixedClock_ ? 0.0 : ClockSecondsSinceMidnight();
}

double TerminalHost::AskNumber(const Text& prompt, const Text& prefill) {
  std::string question = ToUtf8(prompt);
  if (!prefill.empty()) question += " (now " + ToUtf8(prefill) + ")";
  Ask(question + ": ");
  std::string answer;
  const InputLine read = ReadInputLine(answer, output_);
  if (read != InputLine::Read) {
    WriteError("\n");
    return 0;
  }
  return ReadNumber(FromUtf8(answer));
}

int TerminalHost::PickItem(const Text& prompt, const std::vector<Text>& items, int defaultNumber) {
  std::vector<std::size_t> rows(items.size());
  std::iota(rows.begin(), rows.end(), std::size_t{0});
  std::vector<Text> keys;
  keys.reserve(items.size());
  for (const Text& item : items) keys.push_back(Lower(item));
  std::stable_sort(rows.begin(), rows.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

  std::string list = ToUtf8(prompt.empty() ? u"Please pick an item:" : prompt) + "\n";
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const bool isDefault = static_cast<int>(rows[row]) + 1 == defaultNumber;
    list += (isDefault ? " *" : "  ") + std::to_string(row + 1) + ") " + ToUtf8(items[rows[row]]) +
            "\n";
  }
  const std::string question =
      "Pick 1-" + std::to_string(rows.size()) + " (Enter keeps *, 0 or c cancels): ";
  Ask(list + question);
  for (;;) {
    std::string answer;
    if (ReadInputLine(answer, output_) != InputLine::Read) {
      WriteError("\n");
      return defaultNumber;
    }
    const std::string_view choice = TrimSpaces(answer);
    if (choice.empty()) return defaultNumber;
    if (choice == "c" || choice == "C") return 0;
    long row = 0;
    if (ParseRow(choice, row) && row >= 0 && static_cast<std::size_t>(row) <= rows.size())
      return row == 0 ? 0 : static_cast<int>(rows[static_cast<std::size_t>(row - 1)]) + 1;
    Ask(question);
  }
}

void TerminalHost::ShowPause() {
  Ask("Paused: press Enter to continue, or c and Enter to stop the script: ");
  std::string answer;
  const InputLine read = ReadInputLine(answer, output_);
  if (read != InputLine::Read) WriteError("\n");
  const std::string_view choice = TrimSpaces(answer);
  if (read == InputLine::Interrupted ||
      (read == InputLine::Read && (choice == "c" || choice == "C"))) {
    Yield();
    RunFlags().breakFlag = true;
  }
  RunFlags().paused = false;
}

void TerminalHost::Display(const Text& result, const Text& log) {
  // Within a run the log only grows, but for CLEARLOG (and the failures that end the run).
  ScriptFlags& flags = RunFlags();
  if (flags.logCleared || log.size() < shownLog_) shownLog_ = 0;
  flags.logCleared = false;
  std::size_t from = shownLog_;
  if (from > 0 && from < log.size() && log[from - 1] == u'\r' && log[from] == u'\n') ++from;
  shownLog_ = log.size();
  std::string text;
  AppendLines(text, TextView(log).substr(from));
  text += "[Display] ";
  AppendUtf8(text, result);
  text.push_back('\n');
  Ask(text);
}

bool TerminalHost::AllowScriptWrite(const Text& script, const Text& path) {
  std::string text = "zorvane-roll: ";
  AppendUtf8(text, script.empty() ? Text(u"the script") : script);
  text += " may not write ";
  AppendUtf8(text, path);
  text += ", outside its own folder (--allow-write DIR lets scripts write in DIR)\n";
  Ask(text);
  return false;
}

std::unique_ptr<OutputWindow> TerminalHost::OpenOutputWindow(const Text& caption) {
  static const bool interactive = isatty(STDOUT_FILENO) != 0;
  return std::make_unique<TerminalOutputWindow>(caption, output_, interactive);
}

}  // namespace zorvane
