#include "engine/state.h"

#include "evaluate/failure.h"

namespace zorvane {

Margin& ScriptMargin() { return CurrentEngineState().margin; }

Settings& CurrentSettings() { return CurrentEngineState().settings; }

DieTables& CurrentDieTables() { return CurrentEngineState().dieTables; }

DieValueList& CurrentDieValueList() { return CurrentEngineState().dieValueList; }

void AppendMargin(Text& results) {
  const std::size_t width = ScriptMargin().width;
  if (width > kMaxTraceLength || results.size() > kMaxTraceLength - width) RaiseOutOfMemory();
  results.append(width, u' ');
}

}  // namespace zorvane
