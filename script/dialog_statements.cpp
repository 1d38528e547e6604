// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// GET, PICKLIST, PAUSE, DISPLAY, TIME, the log switches, DIE and DEFINE.
//
// The dialogs themselves belong to the host: a statement hands it the prompt and the prefilled
// or preselected answer and takes back the dialog's result.
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/calc.h"
#include "engine/definitions.h"
#include "engine/functions.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/number.h"
#include "script/run_state.h"

namespace zorvane {
namespace {

std::size_t CountOf(const Text& text, char16_t c) {
  std::size_t n = 0;
  for (char16_t u : text) n += u == c;
  return n;
}

void AppendTwoDigits(Text& out, long value) {
  out.push_back(static_cast<char16_t>(u'0' + value / 10));
  out.push_back(static_cast<char16_t>(u'0' + value % 10));
}

}  // namespace

// get NAME  |  get NAME, PROMPT
void StatementGet(RunState& state) {
  const Text& text = state.tmpLine;
  const TextSplit split = SplitAtFirst(text, u',');
  const Text name = Trim(Lower(split.before));
  Text prompt;
  if (split.found) {
    prompt = Trim(split.after);
    ReplaceVars(prompt, state.tables);
  } else {
    prompt = u"Please enter a number for variable " + name;
  }

  std::size_t slot = FindVariable(state.tables, name);
  if (slot == kNoPos) slot = FindVariable(state.tables, ResolveName(name, state.tables));
  const Text prefill = slot == kNoPos ? Text() : NumberText(state.tables.TmpVal[slot]);

  const double number = CurrentHost().AskNumber(prompt, prefill);
  // An undeclared name is no failure: the number is dropped.
  if (slot != kNoPos) state.tables.TmpVal[slot] = number;
}

// picklist LIST, VARIABLE, DEFAULT [, PROMPT]  (or the prompt in double quotes after the default)
void StatementPickList(RunState& state) {
  const Text& text = state.tmpLine;
  Text head;
  Text prompt;
  bool scriptPrompt = true;
  if (const std::size_t quote = Find(text, u'"'); quote != kNoPos) {
    head = Lower(TextView(text).substr(0, quote));
    for (char16_t c : TextView(text).substr(quote + 1))
      if (c != u'"') prompt.push_back(c);
  } else if (CountOf(text, u',') >= 3) {
    const std::size_t last = text.rfind(u',');
    head = Lower(TextView(text).substr(0, last));
    prompt = text.substr(last + 1);
  } else {
    head = Lower(text);
    prompt = u"Please pick an item:";
    scriptPrompt = false;
  }
  // Variables are the script's: only the script's own text takes their values, never the
  // program's question (a variable c would turn it into "Please pi0k an item:").
  if (scriptPrompt) {
    prompt = Trim(prompt);
    ReplaceVars(prompt, state.tables);
  }

  // A missing part or an undeclared name stops the run with the log as it is.
  const TextSplit listSplit = SplitAtFirst(head, u',');
  if (!listSplit.found) {
    state.tmpLine = kScriptErrorMarker;
    return;
  }
  Text listName(listSplit.before);
  ReplaceVars(listName, state.tables);
  const std::size_t list = FindList(state.tables, listName);
  if (list == kNoPos) {
    state.tmpLine = kScriptErrorMarker;
    return;
  }
  head = Trim(listSplit.after);

  const TextSplit variableSplit = SplitAtFirst(head, u',');
  if (!variableSplit.found) {
    state.tmpLine = kScriptErrorMarker;
    return;
  }
  const std::size_t slot =
      FindVariable(state.tables, ResolveName(variableSplit.before, state.tables));
  if (slot == kNoPos) {
    state.tmpLine = kScriptErrorMarker;
    return;
  }
  Text defaultText(variableSplit.after);
  ReplaceVars(defaultText, state.tables);
  int defaultNumber = ToInt16(ReadNumber(defaultText));
  if (defaultNumber == 0) defaultNumber = 1;

  const ItemList& items = state.tables.ListItems[list];
  if (defaultNumber < 1 || static_cast<std::size_t>(defaultNumber) > items.size())
    RaiseInvalidCall(u"Invalid property value");

  state.tables.TmpVal[slot] = CurrentHost().PickItem(prompt, items, defaultNumber);
}

// The runner waits before the next line until the pause dialog clears the flag.
void StatementPause(RunState&) {
  RunFlags().paused = true;
  CurrentHost().ShowPause();
}

void StatementDisplay(RunState& state) {
  const bool toWindow = StartsWith(state.result, kToWindowMarker);
  // The marker goes for the rest of the run, so the run's final display shows no second box.
  if (toWindow) state.result.erase(0, kToWindowMarker.size());
  CurrentHost().Display(state.result, state.log);
  if (toWindow) ShowMessage(state.result);
  CurrentHost().Yield();
}

// HH:MM:SS on a 24-hour clock.
void StatementTime(RunState& state) {
  const long seconds = static_cast<long>(std::floor(CurrentHost().SecondsSinceMidnight())) % 86400;
  Text stamp;
  AppendTwoDigits(stamp, seconds / 3600);
  stamp.push_back(u':');
  AppendTwoDigits(stamp, seconds / 60 % 60);
  stamp.push_back(u':');
  AppendTwoDigits(stamp, seconds % 60);
  state.log += stamp;
  state.log += u"\r\n";
}

void StatementClearLog(RunState& state) {
  state.log.clear();
  RunFlags().logCleared = true;
}

// The runner puts LongResults back at the end of the run.
void StatementLogOn(RunState&) { CurrentSettings().LongResults = -1; }
void StatementLogOff(RunState&) { CurrentSettings().LongResults = 0; }

// Outlives the run, as the user's own choice of default die type does.
void StatementDie(RunState& state) { CurrentSettings().DieType = Trim(state.tmpLine); }

// A definition the parser does not accept changes nothing and reports nothing; a limit beyond
// the 32-bit range is a run-time failure of the line.
void StatementDefine(RunState& state) {
  Text line = u"define " + state.tmpLine;
  ParseDefineLine(line);
}

}  // namespace zorvane
