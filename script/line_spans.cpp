// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "script/line_spans.h"

#include <algorithm>

#include "engine/dice.h"
#include "engine/functions.h"
#include "script/script.h"

namespace zorvane {
namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || IsDigit(c) || c == u'_';
}

// The statement's own words: the trimmed line up to where the statement's text begins. The
// tokenizer keeps that text as the line's trimmed tail (after the first "=" for DIE and ITEM),
// so its length tells where the words end.
std::size_t StatementWordsEnd(TextView code, std::size_t begin, std::size_t end) {
  const Text coded = TokenizeLine(Text(code));
  if (coded.empty()) return begin;
  const char16_t statement = coded[0];
  if (statement == kUnrecognised || statement == kNothing || statement > kClearWindow) {
    return begin;
  }
  const std::size_t argument = coded.size() - 1;
  std::size_t wordsEnd = end - std::min(argument, end - begin);
  while (wordsEnd > begin && IsSpace(code[wordsEnd - 1])) --wordsEnd;
  return wordsEnd;
}

// A whole word that is a dice term of count and sides: digits (or none), "d" in either case,
// digits. Words such as "dmg", "hd6a" or "MOD" are names.
bool IsDiceWord(TextView word) {
  const std::size_t d = FindDiceD(word);
  if (d == kNoPos || d + 1 >= word.size()) return false;
  const auto digits = [](TextView part) { return std::all_of(part.begin(), part.end(), IsDigit); };
  return digits(word.substr(0, d)) && digits(word.substr(d + 1));
}

}  // namespace

std::vector<LineSpan> ScriptLineSpans(TextView line) {
  std::vector<LineSpan> spans;
  const std::size_t comment = Find(line, u';');
  const TextView code = line.substr(0, comment == kNoPos ? line.size() : comment);

  std::size_t begin = 0;
  while (begin < code.size() && IsSpace(code[begin])) ++begin;
  std::size_t end = code.size();
  while (end > begin && IsSpace(code[end - 1])) --end;

  std::size_t from = begin;
  if (begin < end && code[begin] == u':') {
    const TextView trimmed = code.substr(begin, end - begin);
    if (Find(trimmed, u' ') == kNoPos && Find(trimmed, u'\t') == kNoPos) {
      spans.push_back({begin, end - begin, SpanKind::Label});
      from = end;
    }
  }
  if (from == begin) {
    const std::size_t wordsEnd = StatementWordsEnd(code, begin, end);
    if (wordsEnd > begin) spans.push_back({begin, wordsEnd - begin, SpanKind::Statement});
    from = wordsEnd;
  }

  const std::vector<TextView> functions = DiceFunctionNames();
  for (std::size_t i = from; i < end;) {
    const char16_t c = code[i];
    if (c == u'"') {
      const std::size_t close = Find(code.substr(i + 1, end - i - 1), u'"');
      const std::size_t stop = close == kNoPos ? end : i + 1 + close + 1;
      spans.push_back({i, stop - i, SpanKind::Quoted});
      i = stop;
      continue;
    }
    if (c == u'@') {
      std::size_t nameEnd = i + 1;
      while (nameEnd < end && IsNameChar(code[nameEnd])) ++nameEnd;
      const Text name = Lower(code.substr(i, nameEnd - i));
      if (std::find(functions.begin(), functions.end(), TextView(name)) != functions.end()) {
        spans.push_back({i, nameEnd - i, SpanKind::Function});
      }
      i = nameEnd;
      continue;
    }
    if (IsNameChar(c)) {
      std::size_t wordEnd = i + 1;
      while (wordEnd < end && IsNameChar(code[wordEnd])) ++wordEnd;
      if (IsDiceWord(code.substr(i, wordEnd - i))) {
        spans.push_back({i, wordEnd - i, SpanKind::DiceTerm});
      }
      i = wordEnd;
      continue;
    }
    ++i;
  }
  if (comment != kNoPos) spans.push_back({comment, line.size() - comment, SpanKind::Comment});
  return spans;
}

}  // namespace zorvane
