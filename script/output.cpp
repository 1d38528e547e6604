// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Output windows and files written by scripts.
//
// Window and handle names are trimmed and lowered; the file name is used as written (case and
// separators kept), since on a case-sensitive file system another spelling is another file:
// the player who writes Results.TXT looks for Results.TXT, and a folder named Logs is not
// logs.
// Files hold UTF-8 and are opened in binary mode, so PRINTNL's CR LF reaches the disk as is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "engine/calc.h"
#include "engine/functions.h"
#include "evaluate/host.h"
#include "evaluate/number.h"
#include "evaluate/state.h"
#include "script/run_state.h"
#include "script/write_rules.h"

namespace zorvane {
namespace {

// The entry named `name` (never a free one), or nullptr.
template <typename Entry>
Entry* Named(std::vector<Entry>& table, const Text& name) {
  if (name.empty()) return nullptr;
  for (Entry& entry : table)
    if (entry.name == name) return &entry;
  return nullptr;
}

// The first free entry, or a new one at the end.
template <typename Entry>
std::size_t FreeSlot(std::vector<Entry>& table) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].name.empty()) return i;
  table.emplace_back();
  return table.size() - 1;
}

// Frees the entry; the table gives up its last entry when that is the one freed.
template <typename Entry>
void Release(std::vector<Entry>& table, Entry& entry) {
  entry = Entry{};
  if (&entry == &table.back()) table.pop_back();
}

Text WindowName(const Text& text) { return Lower(Trim(text)); }

void FailFile(RunState& state) {
  state.tmpLine = kScriptErrorMarker;
  state.log = kOpenFileFailure;
}

// Flushes and closes; false when either failed.
bool CloseFile(std::ofstream& file) {
  if (!file.is_open()) return !file.fail();
  file.close();
  return !file.fail();
}

// Is the file at `path` open under a handle already, by whatever name reached it?
bool AlreadyOpen(const RunState& state, const std::filesystem::path& path) {
  std::error_code error;  // a file that does not exist yet is open nowhere
  for (const FileEntry& entry : state.files)
    if (entry.file && std::filesystem::equivalent(entry.path, path, error)) return true;
  return false;
}

void Print(RunState& state, bool newLine) {
  const Text& text = state.tmpLine;
  Text target;
  Text out;
  if (const std::size_t comma = Find(text, u','); comma != kNoPos) {
    target = Lower(Trim(TextView(text).substr(0, comma)));
    out = Trim(TextView(text).substr(comma + 1));
  } else {
    target = Lower(Trim(text));
  }
  if (!out.empty()) {
    ReplaceVars(out, state.tables);
    ExpandAllDice(out);
    CalcAroundQuotes(out);
    std::erase(out, u'"');
  }
  if (newLine) out += u"\r\n";

  if (WindowEntry* entry = Named(state.windows, target); entry && entry->window)
    entry->window->AppendText(out);
  if (FileEntry* entry = Named(state.files, target); entry && entry->file) {
    const std::string bytes = ToUtf8(out);
    entry->file->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!*entry->file) FailFile(state);
  }
}

}  // namespace

void StatementOpenWindow(RunState& state) {
  const Text name = WindowName(state.tmpLine);
  if (name.empty()) return;
  WindowEntry* entry = Named(state.windows, name);
  // A window that is open stays as it is; one that the person closed opens again, under the
  // caption of its entry, and shows what is printed from now on.
  if (entry && (!entry->window || entry->window->StillOpen())) return;
  const std::size_t slot =
      entry ? static_cast<std::size_t>(entry - state.windows.data()) : FreeSlot(state.windows);
  entry = &state.windows[slot];
  entry->name = name;
  // "Output Window  1: stats": the number with one leading space.
  entry->window = CurrentHost().OpenOutputWindow(T("Output Window ") +
                                                 NumberWithBlank(static_cast<double>(slot + 1)) +
                                                 T(": ") + name);
}

// A window the user closed keeps its entry; what it does with text is the host's affair.
void StatementClearWindow(RunState& state) {
  if (WindowEntry* entry = Named(state.windows, WindowName(state.tmpLine)); entry && entry->window)
    entry->window->SetText(Text());
}

void StatementCloseWindow(RunState& state) {
  WindowEntry* entry = Named(state.windows, WindowName(state.tmpLine));
  if (!entry) return;
  if (entry->window) entry->window->Close();
  Release(state.windows, *entry);
}

// open file HANDLE, FILE NAME [, MODE]: "overwrite" or "over" empties the file, any other mode
// appends. A handle already open keeps its file. A file already open under another handle is
// not opened twice: the two streams would each write over the other's text, so the statement
// fails as for a file that cannot be opened.
void StatementOpenFile(RunState& state) {
  const Text& text = state.tmpLine;
  const std::size_t comma = Find(text, u',');
  if (comma == kNoPos) return FailFile(state);
  const Text handle = Lower(Trim(TextView(text).substr(0, comma)));
  // An empty handle would look like a free entry and could never be printed to.
  if (handle.empty()) return FailFile(state);
  const Text rest = Trim(TextView(text).substr(comma + 1));
  Text fileName = rest;
  Text mode = u"append";
  if (const std::size_t at = Find(rest, u','); at != kNoPos) {
    fileName = Trim(TextView(rest).substr(0, at));
    mode = Lower(Trim(TextView(rest).substr(at + 1)));
  }
  if (Named(state.files, handle)) return;

  // A NUL would end the name early and send the text to another file.
  if (fileName.empty() || Contains(fileName, u'\0')) return FailFile(state);
  const bool overwrite = mode == u"overwrite" || mode == u"over";
  // Only where the write rules let the script write (script/write_rules.h), and only a regular
  // file or a character device. The stream then opens that same file through the descriptor,
  // so that nothing put in the name's place in between is written.
  std::filesystem::path path;
  const int probe = OpenScriptFile(fileName, state.allowedFiles, path);
  if (probe < 0) return FailFile(state);
  if (AlreadyOpen(state, path)) {
    ::close(probe);
    return FailFile(state);
  }
  auto file = std::make_unique<std::ofstream>(
      "/proc/self/fd/" + std::to_string(probe),
      std::ios::binary | std::ios::out | (overwrite ? std::ios::trunc : std::ios::app));
  ::close(probe);
  if (!file->is_open()) return FailFile(state);

  FileEntry& entry = state.files[FreeSlot(state.files)];
  entry.name = handle;
  entry.path = std::move(path);
  entry.file = std::move(file);
}

void StatementCloseFile(RunState& state) {
  FileEntry* entry = Named(state.files, WindowName(state.tmpLine));
  if (!entry) return;
  const bool closed = !entry->file || CloseFile(*entry->file);
  Release(state.files, *entry);
  if (!closed) FailFile(state);
}

void StatementPrint(RunState& state) { Print(state, false); }
void StatementPrintNl(RunState& state) { Print(state, true); }

bool CloseOutputs(RunState& state) {
  for (WindowEntry& entry : state.windows)
    if (entry.window) entry.window->Close();
  state.windows.clear();
  bool written = true;
  for (FileEntry& entry : state.files)
    if (entry.file && !CloseFile(*entry.file)) written = false;
  state.files.clear();
  return written;
}

}  // namespace zorvane
