// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/results_view.h"

#include <vector>

#include <QCoreApplication>

#include "desktop_text/qt_text.h"

namespace zorvane {
namespace {

// The notes that stand for what the box leaves out.
struct ResultsText {
  Q_DECLARE_TR_FUNCTIONS(ResultsText)
};

struct Line {
  std::size_t start, length;  // in the results text, without the line end
};

std::vector<Line> SplitLines(TextView text) {
  std::vector<Line> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find(u"\r\n", from);
    if (end == TextView::npos) {
      lines.push_back({from, text.size() - from});
      return lines;
    }
    lines.push_back({from, end - from});
    from = end + 2;
  }
}

qsizetype ShownLength(const Line& line) {
  const auto length = static_cast<qsizetype>(line.length);
  return length > results_view::kMaxLineLength ? results_view::kMaxLineLength : length;
}

void AppendLine(QString& out, TextView text, const Line& line) {
  const TextView whole = text.substr(line.start, line.length);
  if (ShownLength(line) == static_cast<qsizetype>(line.length)) {
    out += ToQString(whole);
    return;
  }
  const std::size_t half = results_view::kMaxLineLength / 2;
  out += ToQString(whole.substr(0, half));
  out += ResultsText::tr(" [... %1 more characters ...] ").arg(line.length - 2 * half);
  out += ToQString(whole.substr(line.length - half));
}

}  // namespace

QString ShownResults(TextView results) {
  if (static_cast<qsizetype>(results.size()) <= results_view::kMaxLineLength) {
    return ToDisplayText(results);
  }
  const std::vector<Line> lines = SplitLines(results);
  const qsizetype budget = results_view::kMaxShownLength / 2;
  // The first lines that fit in half the limit, and the last ones that fit in the other half.
  std::size_t head = 0;
  for (qsizetype used = 0; head < lines.size(); ++head) {
    used += ShownLength(lines[head]);
    if (used > budget) break;
  }
  std::size_t tail = lines.size();
  if (head < lines.size()) {
    for (qsizetype used = 0; tail > head; --tail) {
      used += ShownLength(lines[tail - 1]);
      if (used > budget) break;
    }
  }
  QString out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += u'\n';
    if (i < head || i >= tail) {
      AppendLine(out, results, lines[i]);
    } else {
      out += ResultsText::tr("[... %1 more lines ...]").arg(tail - head);
      i = tail - 1;
    }
  }
  return out;
}

}  // namespace zorvane
