// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// How every text is read as a number, and how every computed number is written back.
#pragma once

#include "evaluate/text.h"

namespace zorvane {

// Number reading: the longest leading numeric prefix of the text (an optional sign, digits with
// at most one ".", an optional exponent letter E or D in either case with an optional sign and
// digits). Spaces, tabs and line feeds are skipped wherever they stand inside the prefix. No
// prefix reads as 0. A value beyond the range of a double raises an overflow (RunTimeError).
double ReadNumber(TextView text);

// Like ReadNumber, and also tells how many units of the text the prefix took.
double ReadNumberPrefix(TextView text, std::size_t& used);

// The canonical number text: at most 15 significant digits, no 0 before the point of magnitudes
// below 1 (.5), no trailing zeros; exponent form (1E+15, 1E-05) for magnitudes of 1E15 and
// above and below 1E-4.
Text NumberText(double value);

namespace detail {
void AppendAnyNumberText(Text& out, double value);
}  // namespace detail

inline void AppendNumberText(Text& out, double value) {
  // Whole numbers from 0 to 99, the usual dice totals, inline and without a copy call.
  if (value >= 0 && value < 100) {
    const int whole = static_cast<int>(value);
    if (static_cast<double>(whole) == value) {
      if (whole >= 10) out.push_back(static_cast<char16_t>(u'0' + whole / 10));
      out.push_back(static_cast<char16_t>(u'0' + whole % 10));
      return;
    }
  }
  detail::AppendAnyNumberText(out, value);
}

// The text of a value carried from one operator to the next inside an evaluation: the canonical
// text, except for a whole number that the canonical text cannot hold exactly (of 1E15 and
// above), which is written in the shortest exponent form that reads back as exactly that number
// (1.125899906842624E+15). A value thus reaches the next operator rounded to 15 significant
// digits as the canonical text rounds it, or whole.
void AppendCarriedNumber(Text& out, double value);

// The platform's "%.{precision}G" conversion (1.234568E+07, 0.25, 8.25) as the C locale writes
// it, whatever the process locale.
Text GeneralNumberText(double value, int precision);

// The length of NumberText(value), without building it for whole numbers.
std::size_t NumberTextLength(double value);

// The canonical text with a space before a value that is not negative (" 13", "-2").
Text NumberWithBlank(double value);

// The platform's ordinary number-to-text conversion: the canonical text, but with a 0 before
// the point of magnitudes below 1 (0.5, -0.25).
Text TraceNumberText(double value);

}  // namespace zorvane
