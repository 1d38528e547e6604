// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The script interpreter: turns script lines into statement-coded lines and runs them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "evaluate/failure.h"
#include "evaluate/limits.h"
#include "evaluate/text.h"

namespace zorvane {

// The script line table. lines[0] is script line 1 (the rules count lines from 1). After
// tokenizing, a line is its statement code character followed by its argument text; a few
// forms leave a line without a code, whose first character then acts as its code.
using ScriptLines = std::vector<Text>;

// Reads a script file (a .die file): its lines, each ended by CR LF, LF or a lone CR (the last
// one may lack its end), read as UTF-8. Returns false, with `lines` empty and the reason in
// `reason`, when the file is missing, a directory or unreadable (the system's reason,
// "Permission denied"), or holds more than kMaxScriptLines lines or a line longer than
// kMaxTextLength ("more than 32767 lines"): the read stops there, so that a source without end
// (/dev/zero, an endless pipe) does not take all memory.
bool ReadScriptFile(const std::string& path, ScriptLines& lines, std::string& reason);

// Statement codes, the first character of a tokenized line.
enum StatementCode : char16_t {
  kUnrecognised = 0,  // an assignment when the line contains "="
  kIf = 1,
  kEndIf = 2,
  kFor = 3,
  kNext = 4,
  kExitFor = 5,
  kGet = 6,
  kVar = 7,
  kDie = 8,
  kGoto = 9,
  kDefine = 10,
  kDisplay = 11,
  kBreakOn = 12,
  kBreakOff = 13,
  kEnd = 14,
  kTime = 15,
  kClearLog = 16,
  kLogOn = 17,
  kLogOff = 18,
  kSelect = 19,
  kEndSelect = 20,
  kCase = 21,
  kCaseIs = 22,
  kExitSelect = 23,
  kListBegin = 24,
  kListEnd = 25,
  kList = 26,
  kItem = 27,
  kPickList = 28,
  kOpenWindow = 29,
  kOpenFile = 30,
  kCloseWindow = 31,
  kCloseFile = 32,
  kEcho = 33,
  kPrint = 34,
  kPrintNl = 35,
  kPause = 36,
  kClearWindow = 37,
  kNothing = 255,  // blank, comment or label line
};

// A word the tokenizer reads as a statement, and the statement it gives.
struct WordRule {
  const char16_t* word;
  StatementCode code;
};

// The tokenizer's own word tables, for whatever must read lines as it does (the script
// editor's colouring): words followed by the statement's text, whole-line words, words that
// start a one-word line's statement ("die=", "item="), and the first words of the two-word
// statements ("end if", "open window", ...).
struct StatementWords {
  std::span<const WordRule> withRest;
  std::span<const WordRule> whole;
  std::span<const WordRule> prefixes;
  std::span<const char16_t* const> twoWordStarts;
};
StatementWords ScriptStatementWords();

// One line as TokenizeScript codes it, except that a GOTO keeps its label's name and a label
// line is only kNothing (the table's labels are not known from one line).
Text TokenizeLine(Text line);

// Rewrites the table in place. `result` must be "" on entry; it becomes "<error>" when a GOTO
// names a missing label (after the message box "Label for GOTO not found at line N").
void TokenizeScript(ScriptLines& lines, Text& result);

// Every tab becomes one space.
void ReplaceTabs(Text& line);

// What the run does with a break flag raised before its first line.
enum class EarlierBreak {
  Cleared,  // an Esc from before the run does not stop it
  Stands,   // the caller lowered the flag itself before it read the script (the tokenizer
            // yields), so an Esc typed while the script was read stops it at its first line
};

// Runs a tokenized table from its first line. `result` and `log` are preset to "" by the
// caller; on return `result` holds what the script set (or "<break>", "<script error>") and
// `log` the long results.
void RunScript(const ScriptLines& lines, Text& result, Text& log,
               EarlierBreak earlier = EarlierBreak::Cleared);

// The editor's text as the script line table: one line per editor line (CR LF, LF or CR end a
// line), each right-trimmed, and one blank line after them.
ScriptLines SplitScriptText(TextView editorText);

}  // namespace zorvane
