// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The parts of one script line as the tokenizer and the runner read them: what the script
// editor colours. Reading a line here never changes it and never yields.
#pragma once

#include <cstddef>
#include <vector>

#include "evaluate/text.h"

namespace zorvane {

enum class SpanKind {
  Statement,  // the words that make the line a statement ("if", "end select", "open window")
  Label,      // ":name", a GOTO's target
  Quoted,     // text between double quotes, quotes included
  Comment,    // from the first ";" to the line's end, which the tokenizer drops
  DiceTerm,   // "3d6", "d20", "2D8"
  Function,   // a dice function's name, "@best"
};

struct LineSpan {
  std::size_t start;   // 0-based, in UTF-16 units of the line as written
  std::size_t length;  // UTF-16 units
  SpanKind kind;
};

// The spans of `line` in order of their start; they never overlap. Text in no span (names,
// numbers, operators) is left uncoloured.
std::vector<LineSpan> ScriptLineSpans(TextView line);

}  // namespace zorvane
