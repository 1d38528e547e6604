// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Variables, lists and the assignment.
#include <algorithm>
#include <new>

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

// The limit is checked before the push, and callers extend the matching value table only
// afterwards, so a full table leaves both at the same length.
void Append(NameTable& names, Text name) {
  if (names.size() >= kMaxTableEntries) RaiseOverflow();
  names.push_back(std::move(name));
}

// The value of an assignment to "result": a text with quotes gives the text without them.
Text ResultText(const Text& evaluated, double value) {
  // Without a quote the number's own text is used, not the evaluated text. The second trim removes
  // blanks that stood inside the quotes.
  if (!Contains(evaluated, u'"')) return NumberText(value);
  Text text = Trim(evaluated);
  std::erase(text, u'"');
  return Trim(text);
}

void Assign(RunState& state) {
  Text expression = state.tmpLine;
  Text target;
  SplitAssignment(expression, target);
  target = ResolveName(target, state.tables);

  // Values replace names before dice are expanded. Calc then rewrites the expression itself, which
  // is why the failure test below reads it.
  ReplaceVars(expression, state.tables);
  ExpandAllDice(expression);
  // Calc only appends, so its trace can go straight behind the margin.
  double value;
  if (On(CurrentSettings().LongResults)) {
    AppendMargin(state.log);
    value = Calc(expression, state.log);
    state.log += u"\r\n";
  } else {
    Text unused;
    value = Calc(expression, unused);
  }

  // A calculation that failed leaves its marker, never its 0, as the run's result.
  const bool failed = expression == kCalcErrorMarker || expression == kErrorMarker;
  VariableTables& tables = state.tables;
  // Declared variables are searched first, so one named "result" takes the number and the run's
  // result stays as it was.
  const std::size_t slot = FindVariable(tables, target);
  if (slot != kNoPos) {
    tables.TmpVal[slot] = value;
  } else if (target == u"result") {
    state.result = failed ? expression : ResultText(expression, value);
  } else if (target == u"winresult") {
    state.result = failed ? expression : kToWindowMarker + ResultText(expression, value);
  }
}

// The log is replaced, not extended, so any trace the failed assignment had written is dropped.
void FailAssignment(RunState& state, const Text& description) {
  state.tmpLine = kScriptErrorMarker;
  state.log = u"Error: " + description + u"\r\nprocessing an assignment: x=y";
}

}  // namespace

// The first character is kept out of the replacement, so X comes back as x even when a variable x
// exists, not as its value.
Text ResolveName(TextView written, const VariableTables& tables) {
  if (written.empty()) return Text();
  Text rest(written.substr(1));
  ReplaceVars(rest, tables);
  rest.insert(0, 1, written[0]);
  return Lower(rest);
}

double EvaluateExpression(Text expression, const VariableTables& tables, Text& trace) {
  ReplaceVars(expression, tables);
  ExpandAllDice(expression);
  trace.clear();
  return Calc(expression, trace);
}

void StatementVar(RunState& state) {
  VariableTables& tables = state.tables;
  Text name = ResolveName(state.tmpLine, tables);
  const std::size_t slot = FindVariable(tables, name);
  // Declaring a name again sets it to 0 in its old slot; VarNames and TmpVal share one index.
  if (slot != kNoPos) {
    tables.TmpVal[slot] = 0;
    return;
  }
  Append(tables.VarNames, std::move(name));
  tables.TmpVal.push_back(0);
}

void StatementList(RunState& state) {
  VariableTables& tables = state.tables;
  Text name = state.tmpLine;
  ReplaceVars(name, tables);
  name = Lower(name);
  const std::size_t slot = FindList(tables, name);
  if (slot != kNoPos) {
    // The old items' length must leave the running total before they are replaced, while it can
    // still be measured.
    state.listItemsLength -= JoinedLength(tables.ListItems[slot]);
    tables.ListItems[slot] = EmptyItems();
    return;
  }
  Append(tables.ListNames, std::move(name));
  tables.ListItems.push_back(EmptyItems());
}

void StatementListBegin(RunState& state) {
  Text name = state.tmpLine;
  ReplaceVars(name, state.tables);
  name = Lower(Trim(name));
  const std::size_t slot = FindList(state.tables, name);
  if (slot == kNoPos) {
    state.tmpLine = kScriptErrorMarker;
    return;
  }
  // Stored one above the slot, so slot 0 becomes 1 and 0 can mean that no list is being filled.
  state.listFilling = static_cast<int>(slot) + 1;
}

void StatementItem(RunState& state) {
  if (state.listFilling == 0) return;
  Text item = state.tmpLine;
  ReplaceVars(item, state.tables);
  ExpandAllDice(item);
  if (StartsWith(item, u"\"")) item.erase(0, 1);
  if (EndsWith(item, u"\"")) item.pop_back();
  ItemList& items = state.tables.ListItems[static_cast<std::size_t>(state.listFilling - 1)];
  const bool empty = items.size() == 1 && items[0].empty();
  // A list holding one empty item counts as empty, so its first item needs no separator: items of
  // 3 and 4 characters add 3, then 5.
  const std::size_t added = item.size() + (empty ? 0 : 1);
  // Comparing with the room left keeps the sum from wrapping; the total runs over all lists and
  // must never pass the limit.
  if (added > kMaxListItemsLength - state.listItemsLength) RaiseOutOfMemory();
  state.listItemsLength += added;
  AppendItem(items, item);
}

void StatementListEnd(RunState& state) { state.listFilling = 0; }

// A failure inside the assignment is reported here, with the assignment's own message, so the
// runner's general message never covers it.
void StatementAssignment(RunState& state) {
  try {
    Assign(state);
  } catch (const RunTimeError& failure) {
    FailAssignment(state, failure.description);
  } catch (const std::bad_alloc&) {
    FailAssignment(state, kOutOfMemoryDescription);
  }
}

}  // namespace zorvane
