// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// What one run of a script holds, and the statements that work on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/tables.h"
#include "evaluate/host.h"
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
  // Set by IF, CASE and CASEIS when their block is skipped. The statement has already moved
  // `index` to just before the line that runs next; the runner only clears the flag per line.
  bool skip = false;
  bool breakEnabled = true;

  VariableTables tables;
  CompiledLines compiled{lines.size(), CurrentState().compileLines};
  int listFilling = 0;  // 1-based index into tables.ListNames; 0 when no LISTBEGIN is open

  // The line after which each IF's block ends (its ENDIF's line number, 0 when the scan reaches
  // the end), found by the first skip of that IF: the line table does not change during a run.
  // -1 while not yet found; indexed by line number, sized at the first skip.
  std::vector<std::int32_t> ifEnds;

  std::vector<ForRecord> forStack;
  std::vector<double> selectStack{0.0};  // slot 0 holds 0: what CASE sees with no SELECT open

  std::vector<WindowEntry> windows;
  std::vector<FileEntry> files;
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
void StatementNext(RunState& state);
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
// false when text written to a file could not be flushed or the file could not be closed; the
// caller then ends the run as a failed OPEN FILE does: result "<script error>", log
// kOpenFileFailure (replacing what the run left).
bool CloseOutputs(RunState& state);

// The log of a run stopped by OPEN FILE, PRINT, PRINTNL or CLOSE FILE when a script's file cannot
// be opened, written or closed.
inline const Text kOpenFileFailure = u"Error trying to open file.\r\nCheck your Open File line";

}  // namespace zorvane
