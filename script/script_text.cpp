// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The editor's text and script files as script lines.
#include "script/script.h"

#include <string_view>

#include "evaluate/limits.h"
#include "settings/profile.h"

namespace zorvane {

// CR LF, a lone LF and a lone CR each end a line: editors on this platform hand over LF-ended
// text, and a line end kept inside a line would only hide text from the tokenizer.
ScriptLines SplitScriptText(TextView editorText) {
  ScriptLines lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < editorText.size(); ++i) {
    const char16_t c = editorText[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.push_back(TrimRight(editorText.substr(start, i - start)));
    if (c == u'\r' && i + 1 < editorText.size() && editorText[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  const TextView tail = editorText.substr(start);
  if (!Trim(tail).empty()) lines.push_back(TrimRight(tail));
  lines.emplace_back();
  return lines;
}

bool ReadScriptFile(const std::string& path, ScriptLines& lines, std::string& reason) {
  lines.clear();
  // A file of more lines than a script holds is no script; a line longer than a text can be
  // could not be read by the rules' 16-bit positions.
  const LineLimits limits{kMaxScriptLines, kMaxTextLength};
  std::string bytes;
  if (!ReadLineFile(path, limits, bytes, reason)) return false;
  for (const std::string_view line : SplitLineBytes(bytes)) lines.push_back(FromUtf8(line));
  if (!LineLengthWithin(lines, limits, reason)) {
    lines.clear();
    return false;
  }
  return true;
}

}  // namespace zorvane
