#include "app/line_editor.h"

#include <editline/readline.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "settings/settings_file.h"

namespace zorvane::cli {
namespace {

// Entries kept in the history file; older ones are dropped.
constexpr int kHistoryEntries = 1000;

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

LineEditor::LineEditor(std::string historyPath) : historyPath_(std::move(historyPath)) {
  rl_readline_name = "zorvane-roll";  // the name that ~/.editrc settings can be given for
  rl_outstream = stderr;              // standard output carries only results
  using_history();
  stifle_history(kHistoryEntries);
  if (historyPath_.empty() || read_history(historyPath_.c_str()) != 0) return;  // none yet
  if (const HIST_ENTRY* newest = history_get(history_base + history_length - 1);
      newest != nullptr && newest->line != nullptr)
    last_ = newest->line;
}

bool LineEditor::Read(const char* prompt, std::string& line) {
  const std::unique_ptr<char, decltype(&std::free)> typed(readline(prompt), &std::free);
  if (!typed) return false;
  line = typed.get();
  Keep(line);
  return true;
}

void LineEditor::Keep(const std::string& line) {
  if (IsBlank(line) || line == last_) return;
  last_ = line;
  add_history(line.c_str());
  if (historyPath_.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(historyPath_).parent_path(), ec);
  const int error = write_history(historyPath_.c_str());
  if ((ec || error != 0) && !reported_) {
    reported_ = true;
    std::fprintf(stderr, "zorvane-roll: cannot keep the history in %s: %s\n",
                 historyPath_.c_str(), ec ? ec.message().c_str() : std::strerror(error));
  }
}

std::string HistoryFilePath() {
  return (std::filesystem::path(UserStateDirectory()) / "history").string();
}

}  // namespace zorvane::cli
