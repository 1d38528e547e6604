// The editor's text as script lines.
#include "script/script.h"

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

}  // namespace zorvane
