// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The tokenizer: script lines as the editor holds them become statement-coded lines.
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/dice.h"
#include "evaluate/host.h"
#include "evaluate/number.h"
#include "evaluate/state.h"
#include "script/script.h"
#include "script/state.h"

namespace zorvane {
namespace {

Text Coded(StatementCode code, TextView argument = {}) {
  Text line(1, static_cast<char16_t>(code));
  line.append(argument);
  return line;
}

Text TrimmedAfter(TextView text, std::size_t count) { return Trim(text.substr(count)); }

// Two-word line: first word (lower case) and rest (trimmed) -> tokenized line.
//
//   if | for | get | var | goto | define | caseis | listbegin | echo | picklist | print |
//   printnl | die= | item=                         -> code + rest
//   clear log                                      -> CLEARLOG
//   clear window... (rest starts "window")         -> CLEAR WINDOW + the text after it
//   clear other                                    -> other, no code
//   die ... (line holds "=")                       -> DIE + the text after the first "="
//   die ...                                        -> nothing to do
//   end if | end select                            -> ENDIF | ENDSELECT
//   end other                                      -> other, no code
//   select [case] expression                       -> SELECT + expression
//   case is tail                                   -> CASEIS + tail
//   case values                                    -> CASE + values
//   exit select... | exit for...                   -> EXITSELECT | EXITFOR
//   list begin name | list name name | list end... -> LISTBEGIN | LIST | LISTEND
//   list name                                      -> LIST + name
//   item ... (line holds "=")                      -> ITEM + the text after the first "="
//   item text                                      -> ITEM + text
//   open|close window name, open|close file args   -> OPEN/CLOSE WINDOW/FILE + the remainder
//   open|close one-word                            -> unrecognised "open one-word"
//   open|close other remainder                     -> remainder, no code
//   pick list name                                 -> PICKLIST + name
//   anything else                                  -> unrecognised + the whole line
constexpr WordRule kWordWithRest[] = {
    {u"if", kIf},     {u"for", kFor},           {u"get", kGet},       {u"var", kVar},
    {u"goto", kGoto}, {u"define", kDefine},     {u"caseis", kCaseIs}, {u"listbegin", kListBegin},
    {u"echo", kEcho}, {u"picklist", kPickList}, {u"print", kPrint},   {u"printnl", kPrintNl},
    {u"die=", kDie},  {u"item=", kItem},
};

Text TokenizeTwoWords(const Text& line, std::size_t space) {
  const Text word = Lower(TextView(line).substr(0, space));
  const Text rest = TrimmedAfter(line, space + 1);
  for (const WordRule& rule : kWordWithRest) {
    if (word == rule.word) return Coded(rule.code, rest);
  }
  const Text lowRest = Lower(rest);
  if (word == u"clear") {
    if (lowRest == u"log") return Coded(kClearLog);
    if (StartsWith(lowRest, u"window")) return Coded(kClearWindow, TrimmedAfter(rest, 6));
    return rest;
  }
  if (word == u"die") {
    const std::size_t eq = Find(line, u'=');
    return eq == kNoPos ? Coded(kNothing) : Coded(kDie, TrimmedAfter(line, eq + 1));
  }
  if (word == u"end") {
    if (lowRest == u"if") return Coded(kEndIf);
    if (lowRest == u"select") return Coded(kEndSelect);
    return rest;
  }
  if (word == u"select") {
    return Coded(kSelect, StartsWith(lowRest, u"case") ? TrimmedAfter(rest, 4) : rest);
  }
  if (word == u"case") {
    return StartsWith(lowRest, u"is") ? Coded(kCaseIs, TrimmedAfter(rest, 2)) : Coded(kCase, rest);
  }
  if (word == u"exit") {
    if (StartsWith(lowRest, u"select")) return Coded(kExitSelect);
    if (StartsWith(lowRest, u"for")) return Coded(kExitFor);
    return Coded(kUnrecognised, rest);
  }
  if (word == u"list") {
    if (StartsWith(lowRest, u"begin")) return Coded(kListBegin, TrimmedAfter(rest, 5));
    if (StartsWith(lowRest, u"name")) return Coded(kList, TrimmedAfter(rest, 4));
    if (StartsWith(lowRest, u"end")) return Coded(kListEnd);
    return Coded(kList, rest);
  }
  if (word == u"item") {
    const std::size_t eq = Find(line, u'=');
    return Coded(kItem, eq == kNoPos ? rest : TrimmedAfter(line, eq + 1));
  }
  if (word == u"open" || word == u"close") {
    const bool open = word == u"open";
    const std::size_t second = Find(rest, u' ');
    if (second == kNoPos) return Coded(kUnrecognised, (open ? u"open " : u"close ") + rest);
    const Text kind = Lower(TextView(rest).substr(0, second));
    const Text remainder = TrimmedAfter(rest, second + 1);
    if (kind == u"window") return Coded(open ? kOpenWindow : kCloseWindow, remainder);
    if (kind == u"file") return Coded(open ? kOpenFile : kCloseFile, remainder);
    return remainder;
  }
  if (word == u"pick") {
    return StartsWith(lowRest, u"list") ? Coded(kPickList, TrimmedAfter(rest, 4))
                                        : Coded(kUnrecognised, rest);
  }
  return Coded(kUnrecognised, line);
}

// One-word line (lower case) -> tokenized line.
//
//   :label                      -> nothing to do (the label is recorded)
//   display | breakon | breakoff | clearlog | endif | endselect | end | exitselect | exitfor |
//   listbegin | listend | logon | logoff | next | pause | time
//                               -> the statement, no argument
//   die=text | item=text        -> DIE | ITEM + text
//   anything else               -> unrecognised + the line
constexpr WordRule kWholeWord[] = {
    {u"display", kDisplay},   {u"breakon", kBreakOn},
    {u"breakoff", kBreakOff}, {u"clearlog", kClearLog},
    {u"endif", kEndIf},       {u"endselect", kEndSelect},
    {u"end", kEnd},           {u"exitselect", kExitSelect},
    {u"exitfor", kExitFor},   {u"listbegin", kListBegin},
    {u"listend", kListEnd},   {u"logon", kLogOn},
    {u"logoff", kLogOff},     {u"next", kNext},
    {u"pause", kPause},       {u"time", kTime},
};
constexpr WordRule kWordPrefix[] = {{u"die=", kDie}, {u"item=", kItem}};

// The first words of the two-word rules that TokenizeTwoWords reads past its word table.
constexpr const char16_t* kTwoWordStarts[] = {u"clear", u"die",   u"end",  u"select",
                                              u"case",  u"exit",  u"list", u"item",
                                              u"open",  u"close", u"pick"};

Text TokenizeOneWord(const Text& line) {
  const Text low = Lower(line);
  for (const WordRule& rule : kWholeWord) {
    if (low == rule.word) return Coded(rule.code);
  }
  for (const WordRule& rule : kWordPrefix) {
    const TextView prefix(rule.word);
    if (StartsWith(low, prefix)) return Coded(rule.code, TrimmedAfter(line, prefix.size()));
  }
  return Coded(kUnrecognised, line);
}

}  // namespace

StatementWords ScriptStatementWords() {
  StatementWords words;
  words.withRest = kWordWithRest;
  words.whole = kWholeWord;
  words.prefixes = kWordPrefix;
  words.twoWordStarts = kTwoWordStarts;
  return words;
}

Text TokenizeLine(Text line) {
  ReplaceTabs(line);
  const std::size_t comment = Find(line, u';');
  if (comment != kNoPos) line.erase(comment);
  line = Trim(line);
  if (line.empty()) return Coded(kNothing);
  const std::size_t space = Find(line, u' ');
  if (space != kNoPos) return TokenizeTwoWords(line, space);
  if (line[0] == u':') return Coded(kNothing);
  return TokenizeOneWord(line);
}

void ReplaceTabs(Text& line) {
  for (char16_t& c : line) {
    if (c == u'\t') c = u' ';
  }
}

void TokenizeScript(ScriptLines& lines, Text& result) {
  if (lines.size() > kMaxScriptLines) {
    ShowMessage(u"Script too long: more than " + NumberText(kMaxScriptLines) + u" lines");
    result = kErrorMarker;
    return;
  }
  // Label name (lower case) -> its line; the first definition of a name wins.
  std::unordered_map<Text, std::size_t> labels;
  const std::size_t last = lines.size();
  for (std::size_t i = 1; i <= last; ++i) {
    CurrentHost().Yield();
    Text& line = lines[i - 1];
    ReplaceTabs(line);
    const std::size_t comment = Find(line, u';');
    if (comment != kNoPos) line.erase(comment);
    line = Trim(line);
    if (line.empty()) {
      line = Coded(i == last ? kEnd : kNothing);
      continue;
    }
    if (line[0] == u':' && Find(line, u' ') == kNoPos) {
      labels.emplace(Lower(TextView(line).substr(1)), i);
    }
    line = TokenizeLine(std::move(line));
  }

  for (std::size_t i = 1; i <= last; ++i) {
    Text& line = lines[i - 1];
    if (line.empty() || line[0] != kGoto) continue;
    const auto found = labels.find(Lower(TextView(line).substr(1)));
    if (found == labels.end()) {
      ShowMessage(u"Label for GOTO not found at line " + NumberText(static_cast<double>(i)));
      CurrentState().scriptFailureLine = static_cast<std::int32_t>(i);
      result = kErrorMarker;
      return;
    }
    line = Coded(kGoto, NumberText(static_cast<double>(found->second)));
  }
}

}  // namespace zorvane
