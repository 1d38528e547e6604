// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// A look at a script run line by line: what a debugger of scripts (breakpoints, single steps,
// a watch of the variables) plugs into the runner.
#pragma once

#include <cstdint>

#include "engine/tables.h"

namespace zorvane {

class LineWatch {
 public:
  virtual ~LineWatch() = default;

  // Called by the runner before it runs line `line` (1-based), for every line that holds a
  // statement (not for blank, comment and label lines), in the order the runner takes them.
  // `tables` are the run's variables and lists as they stand before the line. Returns false to
  // end the run there as a break does ("<break>"), whether or not BREAKOFF is in effect.
  virtual bool BeforeLine(std::int32_t line, const VariableTables& tables) = 0;
};

}  // namespace zorvane
