// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// What one run of a script holds, and the statements that work on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/tables.h"
#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/limits.h"
#include "script/compiled_lines.h"
#include "script/script.h"
#include "script/state.h"

namespace zorvane {

struct ForRecord {
  std::int32_t line;  // 1-based line number of the FOR statement
  Text counter;       // resolved, lower case
  std::int32_t step;
  std::int32_t end;
  bool up;  // step >= 0
  // Index into the variable tables of the first variable named `counter`, found once by FOR.
  // Exact for the whole loop: variables are only ever appended, never removed.
  std::size_t slot;
};

struct WindowEntry {
  Text name;  // lower case; "" marks a free entry
  std::unique_ptr<OutputWindow> window;
};

struct FileEntry {
  Text name;  // the handle, lower case; "" marks a free entry
  // Absolute, as opened: the file is known again under another name (AlreadyOpen).
  std::filesystem::path path;
  std::unique_ptr<std::ofstream> file;
};

// The output windows or the files of a run, by name. An entry keeps its 0-based slot (its
// window's caption shows slot + 1); a freed entry in the middle stays, free, until a new name
// takes the first free slot; the table gives up its last entry when that is the one freed.
// Finding a name and the first free slot cost the name, not the size of the table.
template <typename Entry>
class EntryTable {
 public:
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  Entry& operator[](std::size_t slot) { return entries_[slot]; }
  const Entry& operator[](std::size_t slot) const { return entries_[slot]; }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  // The 0-based slot of the entry named `name` (never a free one), or kNoPos.
  std::size_t Named(const Text& name) const {
    if (name.empty()) return kNoPos;
    const auto found = slots_.find(name);
    return found == slots_.end() ? kNoPos : found->second;
  }

  // Gives the first free entry, or a new one at the end, the name `name` (not empty, and no
  // entry's name) and returns its slot. Slots are 16-bit: a table that holds the most entries
  // they reach raises an overflow.
  std::size_t Take(Text name) {
    std::size_t slot;
    if (!free_.empty()) {
      slot = *free_.begin();
      free_.erase(free_.begin());
    } else {
      if (entries_.size() >= kMaxTableEntries) RaiseOverflow();
      slot = entries_.size();
      entries_.emplace_back();
    }
    slots_.emplace(name, slot);
    entries_[slot].name = std::move(name);
    return slot;
  }

  void Release(std::size_t slot) {
    slots_.erase(entries_[slot].name);
    entries_[slot] = Entry{};
    if (slot + 1 == entries_.size()) {
      entries_.pop_back();
    } else {
      free_.insert(slot);
    }
  }

  void clear() {
    entries_.clear();
    slots_.clear();
    free_.clear();
  }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<Text, std::size_t> slots_;
  std::set<std::size_t> free_;  // slots of free entries below the last
};

struct RunState {
  RunState(const ScriptLines& l, Text& r, Text& g) : lines(l), result(r), log(g) {}

  const ScriptLines& lines;
  Text& result;
  Text& log;

  // The first line that the last cut of the log wrote, and how many characters the cuts have
  // dropped since the log last began without it (it was cleared or replaced).
  Text logNote;
  std::size_t logDropped = 0;

  std::int32_t index = 0;  // the current line, 1-based; a statement may set it
  Text tmpLine;            // the statement text; "<script error>" stops the run
  Text printed;            // what PRINT and PRINTNL write, its buffer kept from line to line
  // Set by IF, CASE and CASEIS when their block is skipped. The statement has already moved
  // `index` to just before the line that runs next; the runner only clears the flag per line.
  bool skip = false;
  bool breakEnabled = true;

  VariableTables tables;
  CompiledLines compiled{lines.size(), CurrentState().compileLines};
  int listFilling = 0;  // 1-based index into tables.ListNames; 0 when no LISTBEGIN is open
  // UTF-16 units of every list's items together, separators included; at most
  // kMaxListItemsLength.
  std::size_t listItemsLength = 0;

  // What each forward scan from a line found, by the first scan from that line: the line table
  // does not change during a run. The line number of the line the scan stops at (0 when it
  // reaches the end), -1 while not yet found; indexed by line number, sized at the first scan.
  // IF's skip to its ENDIF, EXITFOR's to its NEXT, a CASE's skip to the next CASE, CASEIS or
  // ENDSELECT of its SELECT, and EXITSELECT's to its ENDSELECT.
  std::vector<std::int32_t> ifEnds, forExits, caseSkips, selectExits;

  std::vector<ForRecord> forStack;
  std::vector<double> selectStack{0.0};  // slot 0 holds 0: what CASE sees with no SELECT open

  EntryTable<WindowEntry> windows;
  EntryTable<FileEntry> files;
  // Files outside the script's folder that the person let the script write in this run
  // (absolute, links resolved).
  std::vector<std::filesystem::path> allowedFiles;

  // The code character of line `n` (1-based), as the forward scans read it.
  char16_t CodeAt(std::int32_t n) const {
    const Text& line = lines[static_cast<std::size_t>(n - 1)];
    return line.empty() ? char16_t{0} : line[0];
  }
  std::int32_t LastLine() const { return static_cast<std::int32_t>(lines.size()); }
};

// A statement: works on state.tmpLine and the run state. A failure that must stop the run sets
// tmpLine to "<script error>" (with the message already in the log, or for the FOR failures in
// the result). Run-time failures (RunTimeError) are caught by the runner.
using Statement = void (*)(RunState& state);

// Names: the first character as written, the rest with variables and lists substituted, then
// lowered.
Text ResolveName(TextView written, const VariableTables& tables);

// Substitute variables and lists, expand bare dice, Calc: the value, and in `trace` what Calc
// wrote (empty with LongResults off).
double EvaluateExpression(Text expression, const VariableTables& tables, Text& trace);

// Variables and lists.
void StatementVar(RunState& state);
void StatementList(RunState& state);
void StatementListBegin(RunState& state);
void StatementItem(RunState& state);
void StatementListEnd(RunState& state);
void StatementAssignment(RunState& state);

// Blocks.
void StatementIf(RunState& state);
// What IF does once its condition has the value `value`: the block runs when it is -1, and is
// skipped otherwise. With LongResults off this is all of IF.
void ConcludeIf(RunState& state, double value);
void StatementFor(RunState& state);
// What FOR does once its counter and its range are known: the loop begins, the counter at
// `start`; `step` 0 stands for none written (1 or -1 by the range).
void BeginFor(RunState& state, Text counter, std::size_t slot, std::int32_t start, std::int32_t end,
              std::int32_t step, bool stepWritten);
void StatementNext(RunState& state);
// NEXT of the innermost running loop (forStack not empty): the counter steps on, and the loop
// goes back to its FOR line or ends.
inline void NextPass(RunState& state) {
  const ForRecord& loop = state.forStack.back();
  double& counter = state.tables.TmpVal[loop.slot];
  counter += loop.step;
  const bool again = loop.up ? counter <= loop.end : !(counter < loop.end);
  if (again) state.index = loop.line;
  else state.forStack.pop_back();
}
void StatementExitFor(RunState& state);
void StatementSelect(RunState& state);
void StatementCase(RunState& state);
void StatementCaseIs(RunState& state);
void StatementExitSelect(RunState& state);
void StatementEndSelect(RunState& state);

// Dialogs, log and settings.
void StatementGet(RunState& state);
void StatementPickList(RunState& state);
void StatementPause(RunState& state);
void StatementDisplay(RunState& state);
void StatementTime(RunState& state);
void StatementClearLog(RunState& state);
void StatementLogOn(RunState& state);
void StatementLogOff(RunState& state);
void StatementDie(RunState& state);
void StatementDefine(RunState& state);

// Output windows and files.
void StatementOpenWindow(RunState& state);
void StatementClearWindow(RunState& state);
void StatementCloseWindow(RunState& state);
void StatementOpenFile(RunState& state);
void StatementCloseFile(RunState& state);
void StatementPrint(RunState& state);
void StatementPrintNl(RunState& state);
// End of every run: closes every window and file still open and empties both tables. Returns
// "" or, when text written to a file could not be flushed or the file could not be closed, the
// log that names the system's reason ("Error: No space left on device", line end, "writing to
// file f"); the caller then ends the run with the result "<script error>" and that log
// (replacing what the run left). PRINT, PRINTNL and CLOSE FILE fail with the same log.
Text CloseOutputs(RunState& state);

// The log of a run stopped by OPEN FILE when a script's file cannot be opened.
inline const Text kOpenFileFailure = u"Error trying to open file.\r\nCheck your Open File line";

}  // namespace zorvane
