// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "engine/state.h"

#include "evaluate/failure.h"

namespace zorvane {

void AppendMargin(Text& results) {
  const std::size_t width = ScriptMargin().width;
  if (width > kMaxTraceLength || results.size() > kMaxTraceLength - width) RaiseOutOfMemory();
  results.append(width, u' ');
}

}  // namespace zorvane
