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

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "engine/calc.h"
#include "engine/functions.h"
#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/limits.h"
#include "evaluate/number.h"
#include "evaluate/state.h"
#include "script/run_state.h"
#include "script/write_rules.h"

namespace zorvane {
namespace {

// The entry named `name` (never a free one), or nullptr.
template <typename Entry>
Entry* Named(EntryTable<Entry>& table, const Text& name) {
  const std::size_t slot = table.Named(name);
  return slot == kNoPos ? nullptr : &table[slot];
}

Text WindowName(const Text& text) { return Lower(Trim(text)); }

void FailFile(RunState& state) {
  state.tmpLine = kScriptErrorMarker;
  state.log = kOpenFileFailure;
}

// The log of a run whose file could not take its text (a full disk): the system's reason and
// the file's handle.
Text WriteFailure(const Text& handle, int error) {
  return u"Error: " + FromUtf8(std::strerror(error != 0 ? error : EIO)) + u"\r\nwriting to file " +
         handle;
}

void FailWrite(RunState& state, const Text& handle, int error) {
  state.tmpLine = kScriptErrorMarker;
  state.log = WriteFailure(handle, error);
}

// Flushes and closes; false when either failed, with errno as the failed call left it.
bool CloseFile(std::ofstream& file) {
  errno = 0;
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

// Whether the statement text is the current line's own, as written: no dice function call has
// been taken out of it, so its compiled form may stand for it.
bool AsWritten(const RunState& state) {
  if (state.index < 1 || state.index > state.LastLine()) return false;
  const Text& line = state.lines[static_cast<std::size_t>(state.index - 1)];
  return !line.empty() && TextView(line).substr(1) == TextView(state.tmpLine);
}

void Print(RunState& state, bool newLine) {
  Text& out = state.printed;
  out.clear();
  Text textTarget;
  const Text* target = &textTarget;
  const CompiledPrint* compiled =
      AsWritten(state) ? state.compiled.ReadyPrint(state.index, state.tmpLine, state.tables)
                       : nullptr;
  if (compiled) {
    target = &compiled->target;
    state.compiled.RunPrint(*compiled, state.tables, out);
    ++CurrentState().compiledPrints;
  } else {
    const TextSplit split = SplitAtFirst(state.tmpLine, u',');
    textTarget = Lower(Trim(split.before));
    out = Trim(split.after);
    if (!out.empty()) {
      ReplaceVars(out, state.tables);
      ExpandAllDice(out);
      CalcAroundQuotes(out);
      std::erase(out, u'"');
    }
  }
  if (newLine) out += u"\r\n";

  if (WindowEntry* entry = Named(state.windows, *target); entry && entry->window)
    entry->window->AppendText(out);
  if (FileEntry* entry = Named(state.files, *target); entry && entry->file) {
    const std::string bytes = ToUtf8(out);
    errno = 0;
    entry->file->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!*entry->file) FailWrite(state, entry->name, errno);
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
  const std::size_t slot = entry ? state.windows.Named(name) : state.windows.Take(name);
  entry = &state.windows[slot];
  // "Output Window  1: stats": the number with one leading space.
  entry->window = CurrentHost().OpenOutputWindow(
      u"Output Window " + NumberWithBlank(static_cast<double>(slot + 1)) + u": " + name);
}

// A window the user closed keeps its entry; what it does with text is the host's affair.
void StatementClearWindow(RunState& state) {
  if (WindowEntry* entry = Named(state.windows, WindowName(state.tmpLine)); entry && entry->window)
    entry->window->SetText(Text());
}

void StatementCloseWindow(RunState& state) {
  const std::size_t slot = state.windows.Named(WindowName(state.tmpLine));
  if (slot == kNoPos) return;
  WindowEntry& entry = state.windows[slot];
  if (entry.window) entry.window->Close();
  state.windows.Release(slot);
}

// open file HANDLE, FILE NAME [, MODE]: "overwrite" or "over" empties the file, any other mode
// appends. A handle already open keeps its file. A file already open under another handle is
// not opened twice: the two streams would each write over the other's text, so the statement
// fails as for a file that cannot be opened.
void StatementOpenFile(RunState& state) {
  const Text& text = state.tmpLine;
  const TextSplit split = SplitAtFirst(text, u',');
  if (!split.found) return FailFile(state);
  const Text handle = Lower(Trim(split.before));
  // An empty handle would look like a free entry and could never be printed to.
  if (handle.empty()) return FailFile(state);
  const Text rest = Trim(split.after);
  const TextSplit fileSplit = SplitAtFirst(rest, u',');
  const Text fileName = Trim(fileSplit.before);
  const Text mode = fileSplit.found ? Lower(Trim(fileSplit.after)) : Text(u"append");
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

  FileEntry& entry = state.files[state.files.Take(handle)];
  entry.path = std::move(path);
  entry.file = std::move(file);
}

void StatementCloseFile(RunState& state) {
  const std::size_t slot = state.files.Named(WindowName(state.tmpLine));
  if (slot == kNoPos) return;
  FileEntry& entry = state.files[slot];
  const bool closed = !entry.file || CloseFile(*entry.file);
  const int error = errno;
  const Text handle = entry.name;
  state.files.Release(slot);
  if (!closed) FailWrite(state, handle, error);
}

void StatementPrint(RunState& state) { Print(state, false); }
void StatementPrintNl(RunState& state) { Print(state, true); }

Text CloseOutputs(RunState& state) {
  for (WindowEntry& entry : state.windows)
    if (entry.window) entry.window->Close();
  state.windows.clear();
  Text failure;
  for (FileEntry& entry : state.files)
    if (entry.file && !CloseFile(*entry.file) && failure.empty())
      failure = WriteFailure(entry.name, errno);
  state.files.clear();
  return failure;
}

}  // namespace zorvane
