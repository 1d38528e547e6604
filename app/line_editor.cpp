// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "app/line_editor.h"

#include <dlfcn.h>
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

// libedit is loaded when the prompt is first shown, not linked: a roll as a process then loads
// no terminal libraries (libedit brings libtinfo, libbsd and libmd, whose relocations were most
// of the start-up of a one-roll process). The declarations come from its header.
struct Libedit {
  decltype(&::readline) readline = nullptr;
  decltype(&::using_history) using_history = nullptr;
  decltype(&::stifle_history) stifle_history = nullptr;
  decltype(&::read_history) read_history = nullptr;
  decltype(&::write_history) write_history = nullptr;
  decltype(&::history_get) history_get = nullptr;
  decltype(&::add_history) add_history = nullptr;
  decltype(&::rl_readline_name) rl_readline_name = nullptr;
  decltype(&::rl_outstream) rl_outstream = nullptr;
  decltype(&::history_base) history_base = nullptr;
  decltype(&::history_length) history_length = nullptr;
};

template <typename T>
bool Find(void* library, const char* name, T& symbol) {
  symbol = reinterpret_cast<T>(dlsym(library, name));
  return symbol != nullptr;
}

// Null when libedit cannot be loaded; the caller then reads plain lines.
const Libedit* LoadLibedit() {
  static const Libedit* const loaded = []() -> const Libedit* {
    void* library = dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) library = dlopen("libedit.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Libedit e;
    const bool all = Find(library, "readline", e.readline) &&
                     Find(library, "using_history", e.using_history) &&
                     Find(library, "stifle_history", e.stifle_history) &&
                     Find(library, "read_history", e.read_history) &&
                     Find(library, "write_history", e.write_history) &&
                     Find(library, "history_get", e.history_get) &&
                     Find(library, "add_history", e.add_history) &&
                     Find(library, "rl_readline_name", e.rl_readline_name) &&
                     Find(library, "rl_outstream", e.rl_outstream) &&
                     Find(library, "history_base", e.history_base) &&
                     Find(library, "history_length", e.history_length);
    return all ? &e : nullptr;
  }();
  return loaded;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

bool LineEditor::Available() { return LoadLibedit() != nullptr; }

LineEditor::LineEditor(std::string historyPath) : historyPath_(std::move(historyPath)) {
  const Libedit& e = *LoadLibedit();
  *e.rl_readline_name = "zorvane-roll";  // the name that ~/.editrc settings can be given for
  *e.rl_outstream = stderr;              // standard output carries only results
  e.using_history();
  e.stifle_history(kHistoryEntries);
  if (historyPath_.empty() || e.read_history(historyPath_.c_str()) != 0) return;  // none yet
  if (const HIST_ENTRY* newest = e.history_get(*e.history_base + *e.history_length - 1);
      newest != nullptr && newest->line != nullptr)
    last_ = newest->line;
}

bool LineEditor::Read(const char* prompt, std::string& line) {
  const std::unique_ptr<char, decltype(&std::free)> typed(LoadLibedit()->readline(prompt),
                                                          &std::free);
  if (!typed) return false;
  line = typed.get();
  Keep(line);
  return true;
}

void LineEditor::Keep(const std::string& line) {
  if (IsBlank(line) || line == last_) return;
  last_ = line;
  const Libedit& e = *LoadLibedit();
  e.add_history(line.c_str());
  if (historyPath_.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(historyPath_).parent_path(), ec);
  const int error = e.write_history(historyPath_.c_str());
  if ((ec || error != 0) && !reported_) {
    reported_ = true;
    std::fprintf(stderr, "zorvane-roll: cannot keep the history in %s: %s\n", historyPath_.c_str(),
                 ec ? ec.message().c_str() : std::strerror(error));
  }
}

std::string HistoryFilePath() {
  return (std::filesystem::path(UserStateDirectory()) / "history").string();
}

}  // namespace zorvane::cli
