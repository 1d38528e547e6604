// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "evaluate/text.h"

#include <algorithm>

namespace zorvane {

// Supplies the text primitives over UTF-16 strings: case mapping, trimming, searching, splitting
// and conversion to and from UTF-8. Lower, FindLower and EqualsNoCase map unit by unit through
// LowerChar, which settles ASCII itself and passes other units to LowerNonAscii; NameAt in turn
// rests on EqualsNoCase. Case mapping covers fixed ranges of Latin, Greek and Cyrillic letters,
// and a unit outside them comes back unchanged. The functions keep no state between calls, but the
// views from SplitAtFirst are valid only as long as the caller's buffer.
char16_t LowerNonAscii(char16_t c) {
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  if (c >= 0x100 && c <= 0x17F) {
    // In these two runs the capitals have odd codes, so 0x139 becomes 0x13A; in the rest of the
    // block they are even, so 0x100 becomes 0x101.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
      return (c % 2 == 1) ? static_cast<char16_t>(c + 1) : c;
    // These have no partner inside the block, so the parity rule would turn them into unrelated
    // letters.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (c == 0x178) return 0xFF;
    return (c % 2 == 0) ? static_cast<char16_t>(c + 1) : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  return c;
}

// Mirrors LowerChar with the parity tests reversed. U+00DF stays as it is, since its usual capital
// form is two letters and would change the length.
char16_t UpperChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
      return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
  }
  // 0x3C2, the final sigma, is left alone: subtracting 32 would give 0x3A2, which is no letter.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}

Text Lower(TextView text) {
  Text out(text);
  for (auto& c : out) c = LowerChar(c);
  return out;
}

Text Upper(TextView text) {
  Text out(text);
  for (auto& c : out) c = UpperChar(c);
  return out;
}

void TrimInPlace(Text& text) {
  const TextView trimmed = TrimView(TextView(text));
  // The offset must be taken before the text changes, because the view points into its buffer. The
  // tail is cut first, while the offset still holds: "  ab " has start 2, is resized to 4, then
  // loses 2 in front. A text of spaces alone ends up empty.
  const auto start = static_cast<std::size_t>(trimmed.data() - text.data());
  text.resize(start + trimmed.size());
  text.erase(0, start);
}

Text TrimRight(TextView text) {
  std::size_t e = text.size();
  while (e > 0 && text[e - 1] == u' ') --e;
  return Text(text.substr(0, e));
}

// Empty entries keep their separators: "a", "" and "b" joined with "," give "a,,b".
Text Join(const std::vector<Text>& entries, TextView separator) {
  Text joined;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) joined += separator;
    joined += entries[i];
  }
  return joined;
}

std::size_t Find(TextView hay, TextView needle, std::size_t from) {
  if (from > hay.size()) return kNoPos;
  return hay.find(needle, from);
}

std::size_t Find(TextView hay, char16_t needle, std::size_t from) {
  if (from > hay.size()) return kNoPos;
  return hay.find(needle, from);
}

bool Contains(TextView hay, TextView needle) { return hay.find(needle) != kNoPos; }

TextSplit SplitAtFirst(TextView text, char16_t separator) {
  const std::size_t at = text.find(separator);
  if (at == kNoPos) return {text, TextView(), false};
  // A separator in last place gives an empty second part with found true, which tells "a," from
  // "a".
  return {text.substr(0, at), text.substr(at + 1), true};
}
bool Contains(TextView hay, char16_t needle) { return hay.find(needle) != kNoPos; }

std::size_t FindLower(TextView hay, TextView needle, std::size_t from) {
  // An empty needle matches at the starting position itself, the end of the text included.
  if (needle.empty()) return from <= hay.size() ? from : kNoPos;
  if (hay.size() < needle.size()) return kNoPos;
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && LowerChar(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return kNoPos;
}

// substr shortens the count to what is there, so a text shorter than the prefix compares unequal.
bool StartsWith(TextView text, TextView prefix) { return text.substr(0, prefix.size()) == prefix; }

bool EndsWith(TextView text, TextView suffix) {
  // The size test comes first because the unsigned subtraction would wrap for a longer suffix.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool EqualsNoCase(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

// Only the units of the name are compared, not what follows: "define" stands at 0 in "defined".
bool NameAt(TextView text, std::size_t pos, TextView name) {
  // Testing the position first keeps the subtraction from wrapping and substr from throwing, so
  // kNoPos simply gives false.
  if (pos > text.size() || text.size() - pos < name.size()) return false;
  return EqualsNoCase(text.substr(pos, name.size()), name);
}

Text FromUtf8(std::string_view in) {
  Text out;
  // Enough for any input, since no sequence yields more units than it has bytes.
  out.reserve(in.size());
  std::size_t i = 0;
  auto cont = [&](std::size_t k) {
    return k < in.size() && (static_cast<unsigned char>(in[k]) & 0xC0) == 0x80;
  };
  while (i < in.size()) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    // Stays in force when no branch below matches; one byte is then consumed and decoding resumes
    // at the next, so a truncated E2 82 gives two U+FFFD.
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 < 0xE0 && cont(i + 1)) {
      cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3Fu);
      len = 2;
    } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(i + 1) && cont(i + 2)) {
      cp = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(in[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(in[i + 2]) & 0x3Fu);
      len = 3;
      // Overlong forms and encoded surrogates are consumed whole, as one U+FFFD.
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      cp = ((b0 & 0x07u) << 18) | ((static_cast<unsigned char>(in[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(in[i + 2]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(in[i + 3]) & 0x3Fu);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string ToUtf8(TextView in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00u);
      // Skips the low half, which would otherwise be written again as an unpaired surrogate.
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

Text FromAscii(std::string_view ascii) { return Text(ascii.begin(), ascii.end()); }

}  // namespace zorvane
