// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Texts of the core: UTF-16 strings, as the die value box and the script editor hold them.
//
// Positions inside the core are 0-based std::size_t; where the system's rules speak of the
// 1-based position p, the code uses p - 1. Text::npos stands for "no position" (the rules' 0).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "evaluate/limits.h"

namespace zorvane {

using Text = std::u16string;
using TextView = std::u16string_view;

inline constexpr std::size_t kNoPos = Text::npos;

// Lower-cases one UTF-16 unit. The mapping keeps every text's length, so that a position found
// in the lower-case form of a text is the same position in the text itself.
char16_t LowerNonAscii(char16_t c);
inline char16_t LowerChar(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  return LowerNonAscii(c);
}
char16_t UpperChar(char16_t c);
Text Lower(TextView text);
Text Upper(TextView text);

// The one trimming rule: leading and trailing spaces (code 32) go; tabs and line ends stay.
// For texts and for the byte strings of file names alike.
template <class Char>
constexpr std::basic_string_view<Char> TrimView(std::basic_string_view<Char> text) {
  while (!text.empty() && text.front() == Char(' ')) text.remove_prefix(1);
  while (!text.empty() && text.back() == Char(' ')) text.remove_suffix(1);
  return text;
}
inline Text Trim(TextView text) { return Text(TrimView(text)); }
// Trims in place, keeping the text's buffer.
void TrimInPlace(Text& text);
Text TrimRight(TextView text);

// The entries with `separator` between them.
Text Join(const std::vector<Text>& entries, TextView separator);

inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Position of `needle` in `hay` at or after `from`, exact comparison; kNoPos when absent.
std::size_t Find(TextView hay, TextView needle, std::size_t from = 0);
std::size_t Find(TextView hay, char16_t needle, std::size_t from = 0);
bool Contains(TextView hay, TextView needle);
bool Contains(TextView hay, char16_t needle);
// A text cut at the first `separator` (a statement's arguments at their first comma; quotes
// are not looked at): the parts before and after it, both views into the text. Without the
// separator, `before` is the whole text, `after` is empty and `found` is false.
struct TextSplit {
  TextView before;
  TextView after;
  bool found = false;
};
TextSplit SplitAtFirst(TextView text, char16_t separator);
// Position of `needle` in the lower-case form of `hay` (needle already lower case).
std::size_t FindLower(TextView hay, TextView needle, std::size_t from = 0);
bool StartsWith(TextView text, TextView prefix);
bool EndsWith(TextView text, TextView suffix);
// Equality without regard to case (both sides lowered).
bool EqualsNoCase(TextView a, TextView b);
// Does `name` (compared without regard to case) stand in `text` at `pos`?
bool NameAt(TextView text, std::size_t pos, TextView name);

// Conversions at the edges of the core. Invalid UTF-8 becomes U+FFFD; unpaired surrogates are
// written as U+FFFD.
Text FromUtf8(std::string_view utf8);
std::string ToUtf8(TextView text);

// A text of narrow characters, each byte one code unit: for ASCII texts built at run time
// (tables of narrow strings, std::to_string). Literals in code are u"..." texts.
Text FromAscii(std::string_view ascii);

}  // namespace zorvane
