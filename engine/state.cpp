#include "engine/state.h"

#include <new>

namespace zorvane {

Margin& ScriptMargin() { return CurrentEngineState().margin; }

Settings& CurrentSettings() { return CurrentEngineState().settings; }

DieTables& CurrentDieTables() { return CurrentEngineState().dieTables; }

DieValueList& CurrentDieValueList() { return CurrentEngineState().dieValueList; }

void AppendMargin(Text& results) {
  const std::size_t width = ScriptMargin().width;
  if (width > kMaxTraceLength || results.size() > kMaxTraceLength - width) throw std::bad_alloc();
  results.append(width, u' ');
}

}  // namespace zorvane
