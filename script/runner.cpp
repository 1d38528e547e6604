// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The runner: executes a tokenized script line by line.
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <new>
#include <vector>

#include "engine/functions.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/number.h"
#include "script/line_watch.h"
#include "script/run_state.h"

namespace zorvane {
namespace {

void NoEffect(RunState&) {}

// Unrecognised lines (code 0, and every code without a statement) are assignments when they
// hold "=".
void Unrecognised(RunState& state) {
  if (Contains(state.tmpLine, u'=')) StatementAssignment(state);
}

// The tokenizer wrote the label's line number; the loop goes on after the label line.
void Goto(RunState& state) { state.index = ToInt32(ReadNumber(state.tmpLine)); }

// Moving past the last line ends the loop as running off the end does.
void End(RunState& state) { state.index = state.LastLine(); }

void BreakOn(RunState& state) { state.breakEnabled = true; }
void BreakOff(RunState& state) { state.breakEnabled = false; }

struct DispatchRow {
  StatementCode code;
  Statement statement;
};

// Statement code -> statement. Codes not listed are unrecognised lines.
constexpr DispatchRow kDispatchRows[] = {
    {kIf, StatementIf},
    {kEndIf, NoEffect},
    {kFor, StatementFor},
    {kNext, StatementNext},
    {kExitFor, StatementExitFor},
    {kGet, StatementGet},
    {kVar, StatementVar},
    {kDie, StatementDie},
    {kGoto, Goto},
    {kDefine, StatementDefine},
    {kDisplay, StatementDisplay},
    {kBreakOn, BreakOn},
    {kBreakOff, BreakOff},
    {kEnd, End},
    {kTime, StatementTime},
    {kClearLog, StatementClearLog},
    {kLogOn, StatementLogOn},
    {kLogOff, StatementLogOff},
    {kSelect, StatementSelect},
    {kEndSelect, StatementEndSelect},
    {kCase, StatementCase},
    {kCaseIs, StatementCaseIs},
    {kExitSelect, StatementExitSelect},
    {kListBegin, StatementListBegin},
    {kListEnd, StatementListEnd},
    {kList, StatementList},
    {kItem, StatementItem},
    {kPickList, StatementPickList},
    {kOpenWindow, StatementOpenWindow},
    {kOpenFile, StatementOpenFile},
    {kCloseWindow, StatementCloseWindow},
    {kCloseFile, StatementCloseFile},
    {kEcho, NoEffect},
    {kPrint, StatementPrint},
    {kPrintNl, StatementPrintNl},
    {kPause, StatementPause},
    {kClearWindow, StatementClearWindow},
    {kNothing, NoEffect},
};

// Indexed by the code character; characters above 255 are unrecognised too.
using DispatchTable = std::array<Statement, 256>;

DispatchTable BuildDispatch() {
  DispatchTable table;
  table.fill(Unrecognised);
  for (const DispatchRow& row : kDispatchRows) table[row.code] = row.statement;
  return table;
}

const DispatchTable kDispatch = BuildDispatch();

// The line after a PAUSE waits here until the pause dialog has closed, whatever else happens
// meanwhile: a break raised during the pause (Esc in the main window) is tested after it, so
// the run never ends under an open dialog whose Continue would then act on the next run. A
// host whose pause cannot outlast a break (the terminal's question, which Ctrl-C answers)
// lowers the flag itself.
void WaitWhilePaused() {
  const ScriptFlags& flags = RunFlags();
  while (flags.paused) CurrentHost().Yield();
}

// A break that may take effect ends the run with the break marker.
bool Broken(RunState& state) {
  if (!state.breakEnabled || !RunFlags().breakFlag) return false;
  state.result = kBreakMarker;
  state.log = kBreakLog;
  return true;
}

void Fail(RunState& state, const Text& description) {
  state.result = kScriptErrorMarker;
  CurrentState().scriptFailureLine = state.index;
  state.log = u"Error: " + description + u"\r\nscript processing on line " +
              NumberText(static_cast<double>(state.index));
}

// Cuts the log down to its newest kKeptLogLength characters, from the start of a line where one
// begins in the first half of what is kept, behind a first line that says how many characters
// the cuts have dropped. A note of an earlier cut is replaced, its count carried on.
void KeepNewestLog(RunState& state) {
  Text& log = state.log;
  std::size_t from = 0;
  if (!state.logNote.empty() && log.starts_with(state.logNote)) from = state.logNote.size();
  else state.logDropped = 0;
  std::size_t cut = std::max(from, log.size() - kKeptLogLength);
  const std::size_t lineEnd = log.find(u'\n', cut);
  if (lineEnd != kNoPos && lineEnd - cut < kKeptLogLength / 2) cut = lineEnd + 1;
  state.logDropped += cut - from;
  state.logNote = u"The log's oldest " + NumberText(static_cast<double>(state.logDropped)) +
                  u" characters were dropped.\r\n";
  log.replace(0, cut, state.logNote);
}

// A log that passes kLogRoomFrom units takes at once the room it may grow to, the bound and
// half of it again for the line that passes the bound, instead of doubling its buffer into
// ever larger ones, each new to the system (a long traced run spent a third of its time on the
// first touch of those pages). Only the part the log fills is ever touched.
constexpr std::size_t kLogRoomFrom = std::min(std::size_t{1} << 20, kMaxLogLength);
constexpr std::size_t kLogRoom = kMaxLogLength + kMaxLogLength / 2;

// The log's room, where the system can back it with large pages: a run that fills the room
// touches it page after page, and with small pages those first touches were about a tenth of
// a long traced run. Only the whole large pages inside the room are named.
void MakeLogRoom(Text& log) {
  log.reserve(kLogRoom);
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kLargePage = std::uintptr_t{1} << 21;
  const auto start = reinterpret_cast<std::uintptr_t>(log.data());
  const std::uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = (start + log.capacity() * sizeof(char16_t)) & ~(kLargePage - 1);
  // Advice only: where the system takes none, the pages are small as before.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

// After each line: the cut of a log past its bound, or the room of one past kLogRoomFrom.
inline void KeepLogBounded(RunState& state) {
  const std::size_t size = state.log.size();
  if (size <= kLogRoomFrom) return;
  if (size > kMaxLogLength) KeepNewestLog(state);
  else if (state.log.capacity() < kLogRoom) MakeLogRoom(state.log);
}

// What the runner needs of a line before it runs it, found once per run: the line table does
// not change during a run.
struct LineInfo {
  Statement statement = NoEffect;
  char16_t code = 0;
  bool empty = true;
  bool call = false;        // the statement text holds "@": the dice functions go first
  bool calculated = false;  // an assignment or an IF: the compiled form may take it
  // An assignment or an IF, or without a call ENDIF, FOR, NEXT or EXITFOR: RunStretch may take
  // it.
  enum class Stretch : std::uint8_t {
    No,
    Calculated,
    EndIf,
    For,
    Next,
    ExitFor
  } stretch = Stretch::No;
};

std::vector<LineInfo> ReadLineInfo(const ScriptLines& lines) {
  std::vector<LineInfo> infos(lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const Text& line = lines[k];
    if (line.empty()) continue;
    LineInfo& info = infos[k];
    info.empty = false;
    info.code = line[0];
    info.statement = kDispatch[info.code < kDispatch.size() ? info.code : char16_t{kUnrecognised}];
    info.call = Contains(TextView(line).substr(1), u'@');
    info.calculated = info.statement == Unrecognised || info.code == kIf;
    // A line with a call is taken only where the compiled form rolls its calls.
    if (info.calculated) {
      info.stretch = LineInfo::Stretch::Calculated;
    } else if (!info.call) {
      if (info.code == kEndIf) info.stretch = LineInfo::Stretch::EndIf;
      else if (info.code == kFor) info.stretch = LineInfo::Stretch::For;
      else if (info.code == kNext) info.stretch = LineInfo::Stretch::Next;
      else if (info.code == kExitFor) info.stretch = LineInfo::Stretch::ExitFor;
    }
  }
  return infos;
}

// What an IF does once its compiled condition has the value `value`; a skip whose ENDIF an
// earlier pass found goes straight there.
void ConcludeCompiledIf(RunState& state, double value) {
  const auto at = static_cast<std::size_t>(state.index);
  if (value != -1 && at < state.ifEnds.size() && state.ifEnds[at] > 0) {
    state.skip = true;
    state.index = state.ifEnds[at] - 1;
  } else {
    ConcludeIf(state, value);
  }
}

// A FOR line that ReadyFor has handed out: start, end and step, in this order, each its own
// calculation, then the loop begins. False when a break cut a roll short: the run ends.
bool RunCompiledFor(RunState& state, const CompiledFor& loop) {
  ScriptFlags& flags = RunFlags();
  flags.rollCut = false;
  const auto value = [&](const CompiledAssignment& part) {
    return static_cast<std::int32_t>(state.compiled.Run(part, state.tables, state.log));
  };
  const std::int32_t start = value(loop.start);
  const std::int32_t end = value(loop.end);
  const std::int32_t step = loop.stepWritten ? value(loop.step) : 0;
  ++CurrentState().compiledLoops;
  if (flags.rollCut && Broken(state)) return false;
  BeginFor(state, loop.counter, loop.slot, start, end, step, loop.stepWritten);
  return true;
}

enum class StretchEnd : std::uint8_t {
  Here,      // the current line is left to the general way, its yield and break check done
  Behind,    // the current line has run; the general way goes on after it
  Finished,  // the run has ended (a break)
};

// Runs the current line and the lines after it for as long as each is one that RunStretch
// takes and, for an assignment, an IF or a FOR, its compiled form can run in this pass: such a
// line changes neither the tables nor the break setting, and the log only as the general way
// lets it (a call's trace, LongResults' lines; the log is cut as after any line), so what the
// general way checks for every line is checked once here. Each line still yields, waits while paused and
// stops at a break first, as every line does. On entry the current line's yield and break
// check are done.
StretchEnd RunStretch(RunState& state, const std::vector<LineInfo>& infos, std::int32_t last) {
  ScriptFlags& flags = RunFlags();
  Host& host = CurrentHost();
  std::uint64_t& passes = CurrentState().compiledPasses;
  flags.breakHeld = !state.breakEnabled;
  state.compiled.BeginStretch();
  const LineInfo* info = &infos[static_cast<std::size_t>(state.index - 1)];
  for (;;) {
    switch (info->stretch) {
      case LineInfo::Stretch::No: return StretchEnd::Here;
      case LineInfo::Stretch::Calculated: {
        const Text& line = state.lines[static_cast<std::size_t>(state.index - 1)];
        const bool condition = info->code == kIf;
        flags.rollCut = false;
        double value = 0;
        const CompiledLines::StretchPass pass = state.compiled.RunInStretch(
            state.index, condition, line, state.tables, state.log, value);
        if (pass == CompiledLines::StretchPass::TextPath) return StretchEnd::Here;
        if (pass == CompiledLines::StretchPass::CallFailed) {
          state.result = kScriptErrorMarker;
          CurrentState().scriptFailureLine = state.index;
          return StretchEnd::Finished;
        }
        ++passes;
        if (flags.rollCut && Broken(state)) return StretchEnd::Finished;
        if (condition) ConcludeCompiledIf(state, value);
        KeepLogBounded(state);
        break;
      }
      case LineInfo::Stretch::EndIf: break;
      case LineInfo::Stretch::For: {
        const Text& line = state.lines[static_cast<std::size_t>(state.index - 1)];
        const CompiledFor* loop =
            state.compiled.ReadyFor(state.index, TextView(line).substr(1), state.tables);
        if (!loop) return StretchEnd::Here;
        if (!RunCompiledFor(state, *loop)) return StretchEnd::Finished;
        break;
      }
      case LineInfo::Stretch::Next:
        if (state.forStack.empty()) return StretchEnd::Here;
        flags.rollCut = false;
        NextPass(state);
        break;
      case LineInfo::Stretch::ExitFor:
        // It reads nothing of its text and cannot fail.
        flags.rollCut = false;
        StatementExitFor(state);
        break;
    }
    const std::int32_t next = state.index + 1;
    if (next > last) return StretchEnd::Behind;
    info = &infos[static_cast<std::size_t>(next - 1)];
    if (info->stretch == LineInfo::Stretch::No) return StretchEnd::Behind;
    state.index = next;
    host.Yield();
    if (flags.paused) WaitWhilePaused();
    state.skip = false;
    if (flags.breakFlag && Broken(state)) return StretchEnd::Finished;
  }
}

// Runs lines until the run ends; a statement's failure leaves its marker in the result.
void RunLines(RunState& state) {
  ScriptFlags& flags = RunFlags();
  Host& host = CurrentHost();
  LineWatch* const watch = CurrentState().lineWatch;
  const std::int32_t last = state.LastLine();
  const std::vector<LineInfo> infos = ReadLineInfo(state.lines);
  for (state.index = 1; state.index <= last; ++state.index) {
    host.Yield();
    if (flags.paused) WaitWhilePaused();
    state.skip = false;
    if (Broken(state)) return;
    // Line 0 exists in the table's numbering and is always blank; below it there is nothing.
    if (state.index < 0) RaiseInvalidCall(u"Subscript out of range");
    if (state.index == 0) continue;
    if (infos[static_cast<std::size_t>(state.index - 1)].empty) continue;
    if (watch) {
      if (infos[static_cast<std::size_t>(state.index - 1)].code != kNothing &&
          !watch->BeforeLine(state.index, state.tables)) {
        state.result = kBreakMarker;
        state.log = kBreakLog;
        return;
      }
    } else if (infos[static_cast<std::size_t>(state.index - 1)].stretch != LineInfo::Stretch::No) {
      // A watched run goes line by line; RunStretch may leave a later line to the general way.
      const StretchEnd end = RunStretch(state, infos, last);
      if (end == StretchEnd::Finished) return;
      if (end == StretchEnd::Behind) continue;
    }
    const LineInfo& info = infos[static_cast<std::size_t>(state.index - 1)];
    const Text& line = state.lines[static_cast<std::size_t>(state.index - 1)];
    const char16_t code = info.code;
    const Statement statement = info.statement;
    if (info.calculated) {
      if (const CompiledAssignment* compiled = state.compiled.Ready(
              state.index, code == kIf, TextView(line).substr(1), state.tables)) {
        // The dice function calls go first, as ProcFunc takes them before the statement.
        if (compiled->calls != 0 && !state.compiled.RollCalls(*compiled, state.log)) {
          state.result = kScriptErrorMarker;
          CurrentState().scriptFailureLine = state.index;
          return;
        }
        flags.breakHeld = !state.breakEnabled;
        flags.rollCut = false;
        const double value = state.compiled.Run(*compiled, state.tables, state.log);
        ++CurrentState().compiledPasses;
        if (flags.rollCut && Broken(state)) return;
        if (code == kIf) ConcludeCompiledIf(state, value);
        KeepLogBounded(state);
        continue;
      }
    }

    if (code == kFor) {
      if (const CompiledFor* loop =
              state.compiled.ReadyFor(state.index, TextView(line).substr(1), state.tables)) {
        flags.breakHeld = !state.breakEnabled;
        if (!RunCompiledFor(state, *loop)) return;
        continue;
      }
    }

    if (!info.call && (code == kEndIf || (code == kNext && !state.forStack.empty()))) {
      // ENDIF, and NEXT of a running loop, read nothing of their text and cannot fail or roll.
      flags.breakHeld = !state.breakEnabled;
      flags.rollCut = false;
      if (code == kNext) NextPass(state);
      continue;
    }
    // NEXT, ENDIF and EXITFOR read nothing of their text, so a line of them without a call
    // needs no copy.
    if ((code == kNext || code == kEndIf || code == kExitFor) && !info.call) state.tmpLine.clear();
    else state.tmpLine.assign(line, 1);
    if (info.call) {
      ProcFunc(state.tmpLine, state.log, state.tables);
      if (state.tmpLine == kScriptErrorMarker) {
        state.result = kScriptErrorMarker;
        CurrentState().scriptFailureLine = state.index;
        return;
      }
    }
    flags.breakHeld = !state.breakEnabled;
    flags.rollCut = false;
    statement(state);
    if (state.tmpLine == kScriptErrorMarker) {
      // FOR leaves its message in the result; every other statement has written the log.
      if (code == kFor) state.log = state.result;
      state.result = kScriptErrorMarker;
      CurrentState().scriptFailureLine = state.index;
      return;
    }
    // A break that cut a roll of this line short ends the run here: the line's values are not
    // whole.
    if (flags.rollCut && Broken(state)) return;
    KeepLogBounded(state);
  }
}

}  // namespace

void RunScript(const ScriptLines& lines, Text& result, Text& log, EarlierBreak earlier) {
  ScriptFlags& flags = RunFlags();
  Settings& settings = CurrentSettings();
  RunState state(lines, result, log);
  CurrentState().scriptFailureLine = 0;
  if (earlier == EarlierBreak::Cleared) flags.breakFlag = false;
  flags.scriptRunning = true;
  ScriptMargin().clear();
  const int longResults = settings.LongResults;
  Host& host = CurrentHost();
  host.SetBusyPointer(true);
  host.RunUnderWay(true);

  try {
    RunLines(state);
  } catch (const RunTimeError& failure) {
    Fail(state, failure.description);
  } catch (const std::bad_alloc&) {
    Fail(state, kOutOfMemoryDescription);
  } catch (const std::exception& failure) {
    Fail(state, FromUtf8(failure.what()));
  }

  if (Text failure = CloseOutputs(state); !failure.empty()) {
    result = kScriptErrorMarker;
    log = std::move(failure);
  }
  host.RunUnderWay(false);
  host.SetBusyPointer(false);
  settings.LongResults = longResults;
  ScriptMargin().clear();
  // A log that was replaced by a short message gives back what it had grown to; a long one
  // keeps its buffer rather than be copied into a new one.
  if (log.size() < log.capacity() / 2) log.shrink_to_fit();
  // Only this run waits on the paused flag; a pause that a break cut short must not hold the
  // next run.
  flags.paused = false;
  flags.breakHeld = false;
  flags.rollCut = false;
  flags.scriptRunning = false;
}

}  // namespace zorvane
