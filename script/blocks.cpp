// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// IF, FOR, SELECT and their companions.
//
// Blocks are not matched ahead of time: every skip scans forward over the statement codes of
// the line table, counting nesting, and a scan that reaches the end of the table leaves the
// line index where it was.
#include <cstddef>

#include "engine/calc.h"
#include "engine/functions.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/failure.h"
#include "evaluate/limits.h"
#include "evaluate/number.h"
#include "script/run_state.h"

namespace zorvane {
namespace {

constexpr TextView kLineEnd = u"\r\n";
constexpr TextView kForUsage = u"FOR var = x TO y STEP stepval";

bool LongResultsOn() { return On(CurrentSettings().LongResults); }

// Appends margin + line + CR LF to the log, only while LongResults is on.
void Trace(RunState& state, TextView line) {
  if (!LongResultsOn()) return;
  AppendMargin(state.log);
  state.log += line;
  state.log += kLineEnd;
}

// Does Calc's trace start with its own "Calc:" line (and not with the rolls of a dice term)?
bool BeginsWithCalc(TextView trace) {
  return trace.size() >= 4 && EqualsNoCase(trace.substr(0, 4), u"calc");
}

// The forward scan shared by every skip. Starts at the line after the current one; `opens`
// deepens the nesting, `closes` is the target at depth 0 and otherwise leaves one level. With
// `casePeers`, CASE and CASEIS lines at depth 0 are targets as well. Returns the target's line
// number, or 0 when the table ends first.
std::int32_t ScanForward(const RunState& state, char16_t opens, char16_t closes,
                         bool casePeers = false) {
  int depth = 0;
  const std::int32_t last = state.LastLine();
  for (std::int32_t n = state.index + 1; n <= last; ++n) {
    const char16_t code = state.CodeAt(n);
    if (casePeers && depth == 0 && (code == kCase || code == kCaseIs)) return n;
    if (code == opens) {
      ++depth;
    } else if (code == closes) {
      if (depth == 0) return n;
      --depth;
    }
  }
  return 0;
}

// ScanForward from the current line, once per line and cache: later scans read `found`.
std::int32_t ScanOnce(RunState& state, std::vector<std::int32_t>& found, char16_t opens,
                      char16_t closes, bool casePeers = false) {
  if (found.size() <= state.lines.size()) found.assign(state.lines.size() + 1, -1);
  std::int32_t& target = found[static_cast<std::size_t>(state.index)];
  if (target < 0) target = ScanForward(state, opens, closes, casePeers);
  return target;
}

// Skips to just before the next CASE, CASEIS or ENDSELECT of the same SELECT, so that line runs
// next.
void SkipToNextCase(RunState& state) {
  if (const std::int32_t target = ScanOnce(state, state.caseSkips, kSelect, kEndSelect, true))
    state.index = target - 1;
}

// FOR's start, end and step: Calc only (the range text was substituted once before), traces
// dropped, then the 32-bit conversion, which raises an overflow beyond its range.
std::int32_t CalcWhole(TextView text) {
  Text expression = Trim(text);
  Text scratch;
  return ToInt32(Calc(expression, scratch));
}

double CalcValue(TextView text) {
  Text expression(text);
  Text scratch;
  return Calc(expression, scratch);
}

// Widens (by a positive step) or narrows the margin, never below 0.
void MoveMargin(long long step) {
  std::size_t& width = ScriptMargin().width;
  if (step >= 0) {
    width += static_cast<std::size_t>(step);
  } else {
    const auto narrower = static_cast<std::size_t>(-step);
    width = width > narrower ? width - narrower : 0;
  }
}

}  // namespace

void StatementIf(RunState& state) {
  Text trace;
  const double value = EvaluateExpression(state.tmpLine, state.tables, trace);
  if (BeginsWithCalc(trace)) {
    trace = u"If " + trace.substr(4);
    if (EndsWith(trace, u"= 0")) trace.replace(trace.size() - 3, 3, u": False");
    else if (EndsWith(trace, u"=-1")) trace.replace(trace.size() - 3, 3, u": True");
  }
  Trace(state, trace);
  ConcludeIf(state, value);
}

void ConcludeIf(RunState& state, double value) {
  if (value == -1) {
    state.skip = false;
    return;
  }
  state.skip = true;
  if (const std::int32_t end = ScanOnce(state, state.ifEnds, kIf, kEndIf)) state.index = end - 1;
}

void StatementFor(RunState& state) {
  if (!Contains(state.tmpLine, u'=')) RaiseInvalidCall();
  Text range = state.tmpLine;
  Text written;
  SplitAssignment(range, written);

  const Text counter = Lower(Trim(ResolveName(written, state.tables)));
  const std::size_t slot = FindVariable(state.tables, counter);
  if (slot == kNoPos) {
    state.tmpLine = kScriptErrorMarker;
    state.result = u"Error: FOR counter variable " + counter + u" not created (use VAR)";
    state.result += kLineEnd;
    state.result += kForUsage;
    return;
  }

  ReplaceVars(range, state.tables);
  const std::size_t to = FindLower(range, u"to");
  if (to == kNoPos) {
    state.tmpLine = kScriptErrorMarker;
    state.result = u"Error: Missing TO in FOR loop";
    state.result += kLineEnd;
    state.result += kForUsage;
    return;
  }

  const std::int32_t start = CalcWhole(TextView(range).substr(0, to));
  const Text rest = Trim(TextView(range).substr(to + 2));
  std::int32_t end;
  std::int32_t step = 0;
  const std::size_t at = FindLower(rest, u"step");
  if (at != kNoPos) {
    end = CalcWhole(TextView(rest).substr(0, at));
    step = CalcWhole(TextView(rest).substr(at + 4));
  } else {
    end = CalcWhole(rest);
  }
  BeginFor(state, counter, slot, start, end, step, at != kNoPos);
}

void BeginFor(RunState& state, Text counter, std::size_t slot, std::int32_t start, std::int32_t end,
              std::int32_t step, bool stepWritten) {
  if (!stepWritten) step = start < end ? 1 : -1;
  // The depth is a 16-bit count: a FOR left by GOTO and started again overflows it.
  if (state.forStack.size() >= kMaxBlockDepth) RaiseOverflow();
  state.forStack.push_back({state.index, std::move(counter), step, end, step >= 0, slot});
  state.tables.TmpVal[slot] = start;
}

void StatementNext(RunState& state) {
  if (state.forStack.empty()) {
    state.tmpLine = kScriptErrorMarker;
    state.result = kScriptErrorMarker;
    state.log = u"Error in the script";
    state.log += kLineEnd;
    state.log += u"NEXT without FOR";
    return;
  }
  NextPass(state);
}

void StatementExitFor(RunState& state) {
  if (state.forStack.empty()) return;
  if (const std::int32_t target = ScanOnce(state, state.forExits, kFor, kNext)) {
    state.index = target;
    state.forStack.pop_back();
  }
}

void StatementSelect(RunState& state) {
  Text trace;
  const double value = EvaluateExpression(state.tmpLine, state.tables, trace);
  if (BeginsWithCalc(trace)) {
    AppendMargin(state.log);
    state.log += u"Select: ";
    state.log += TraceNumberText(value);
    if (LongResultsOn()) state.log += kLineEnd;
  }
  // Slot 0 is no level. The depth is a 16-bit count, as FOR's is.
  if (state.selectStack.size() - 1 >= kMaxBlockDepth) RaiseOverflow();
  state.selectStack.push_back(value);
  MoveMargin(CurrentSettings().MarginIncrement);
}

void StatementCase(RunState& state) {
  const double value = state.selectStack.back();
  Text trace = u"Is: " + TraceNumberText(value) + u" = ";
  if (Lower(state.tmpLine) == u"else") {
    state.skip = false;
    trace += state.tmpLine;
    trace += u": Yes";
    Trace(state, trace);
    return;
  }

  Text text = state.tmpLine;
  ReplaceVars(text, state.tables);
  ExpandAllDice(text);
  trace += text;

  // Items are split from the lowered text and are not trimmed.
  const Text lowered = Lower(text);
  state.skip = true;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = Find(lowered, u',', from);
    const TextView item =
        TextView(lowered).substr(from, comma == kNoPos ? TextView::npos : comma - from);
    bool matches;
    if (const std::size_t to = Find(item, u" to "); to != kNoPos) {
      const double low = CalcValue(item.substr(0, to));
      const double high = CalcValue(item.substr(to + 4));
      matches = low <= value && value <= high;
    } else {
      matches = CalcValue(item) == value;
    }
    if (matches) {
      state.skip = false;
      break;
    }
    if (comma == kNoPos) break;
    from = comma + 1;
  }
  trace += state.skip ? u": No" : u": Yes";
  Trace(state, trace);
  if (state.skip) SkipToNextCase(state);
}

void StatementCaseIs(RunState& state) {
  Text tail = state.tmpLine;
  ReplaceVars(tail, state.tables);
  ExpandAllDice(tail);
  Text expression = NumberWithBlank(state.selectStack.back()) + tail;
  Text trace;
  const double value = Calc(expression, trace);
  if (BeginsWithCalc(trace)) {
    // "Calc: " is six characters; the relation is what stands before the value's "=".
    const std::size_t equals = trace.rfind(u'=');
    const TextView body = TextView(trace).substr(0, equals);
    trace = u"Is: " + Trim(body.size() > 5 ? body.substr(5) : TextView());
  }
  state.skip = value != -1;
  trace += state.skip ? u": No" : u": Yes";
  Trace(state, trace);
  if (state.skip) SkipToNextCase(state);
}

void StatementExitSelect(RunState& state) {
  if (state.selectStack.size() <= 1) return;
  if (const std::int32_t target = ScanOnce(state, state.selectExits, kSelect, kEndSelect))
    state.index = target - 1;
}

void StatementEndSelect(RunState& state) {
  if (state.selectStack.size() <= 1) return;
  MoveMargin(-static_cast<long long>(CurrentSettings().MarginIncrement));
  Text line = u"End Select: " + TraceNumberText(state.selectStack.back());
  Trace(state, line);
  state.selectStack.pop_back();
  state.skip = false;
}

}  // namespace zorvane
