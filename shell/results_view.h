// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// What the long results box shows of a results text. A trace of millions of dice would take the
// text box many seconds and hundreds of MB to lay out: beyond the limits below only its
// beginning and end are shown, with a note of what is left out between them.
#pragma once

#include <QString>

#include "evaluate/text.h"

namespace zorvane {

namespace results_view {
// UTF-16 units. A line up to this length lays out at once.
inline constexpr qsizetype kMaxLineLength = 10'000;
// UTF-16 units of the whole text shown, notes aside.
inline constexpr qsizetype kMaxShownLength = 2'000'000;
}  // namespace results_view

// The results text (CR LF line ends) as the box shows it (LF line ends). A line longer than
// kMaxLineLength keeps its first and last halves of that length around "[... N more characters
// ...]"; when the lines together pass kMaxShownLength, the first and last lines that fit in
// half of it each are kept around "[... N more lines ...]".
QString ShownResults(TextView results);

}  // namespace zorvane
