// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The script editor: a plain text box that knows the script language. Line numbers and
// breakpoints in a gutter, the language coloured as the tokenizer reads it, the line a run
// failed on and the line a paused run waits at marked. None of it is part of the text: the
// script is saved as it is typed.
#pragma once

#include <cstdint>

#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include "script/line_spans.h"

namespace zorvane {

// The colours of the script language's parts, chosen for the palette's base colour.
class ScriptHighlighter final : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit ScriptHighlighter(QTextDocument* document);
  // Picks the colours that read on `base` and colours the document again.
  void SetBase(const QColor& base);
  const QTextCharFormat& FormatOf(SpanKind kind) const;

 protected:
  void highlightBlock(const QString& text) override;

 private:
  static constexpr int kKinds = static_cast<int>(SpanKind::Function) + 1;
  QTextCharFormat formats_[kKinds];
};

class ScriptEditor final : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit ScriptEditor(QWidget* parent = nullptr);

  // Breakpoints, by 1-based line. They move with the line they are on as text is edited.
  bool HasBreakpoint(std::int32_t line) const;
  bool HasBreakpoints() const;
  void ToggleBreakpoint(std::int32_t line);
  void ToggleBreakpointAtCursor();

  // The line a run failed on: marked, and the cursor placed at its start.
  void MarkFailure(std::int32_t line);
  // The line a paused run waits at; 0 for none.
  void MarkCurrentLine(std::int32_t line);
  void ClearRunMarks();
  std::int32_t FailureLine() const { return failureLine_; }
  std::int32_t CurrentLine() const { return currentLine_; }

  ScriptHighlighter& Highlighter() { return *highlighter_; }
  QWidget* Gutter() const { return gutter_; }
  // Width of the gutter in pixels, and the line whose row is at `y` of the gutter (0 below the
  // last).
  int GutterWidth() const;
  std::int32_t LineAtGutterY(int y) const;
  // The y of line `line`'s row in the gutter, for a click on it.
  int GutterYOfLine(std::int32_t line) const;

 Q_SIGNALS:
  void BreakpointsChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class ScriptGutter;
  void PaintGutter(QPaintEvent* event);
  void UpdateGutterWidth();
  void UpdateGutter(const QRect& rect, int dy);
  void ApplyMarks();

  ScriptHighlighter* highlighter_;
  QWidget* gutter_;
  std::int32_t failureLine_ = 0;
  std::int32_t currentLine_ = 0;
};

}  // namespace zorvane
