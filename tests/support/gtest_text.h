// Shows UTF-16 texts readably in GoogleTest failure output.
#pragma once

#include <ostream>
#include <string>

#include "evaluate/text.h"

namespace std {
inline void PrintTo(const u16string& text, ostream* os) {
  string s = zorvane::ToUtf8(text);
  string shown;
  for (char c : s) {
    if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n";
    else if (c == '\0') shown += "\\0";
    else shown += c;
  }
  *os << '"' << shown << '"';
}
}  // namespace std
