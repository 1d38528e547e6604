#include "engine/state.h"

#include <new>

namespace zorvane {

Margin& ScriptMargin() {
  static Margin margin;
  return margin;
}

void AppendMargin(Text& results) {
  const std::size_t width = ScriptMargin().width;
  if (width > kMaxTraceLength || results.size() > kMaxTraceLength - width) throw std::bad_alloc();
  results.append(width, u' ');
}

}  // namespace zorvane
