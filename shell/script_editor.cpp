// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/script_editor.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextBlock>

#include "desktop_text/qt_text.h"

namespace zorvane {
namespace {

// A breakpoint rides on its block, so it stays on its line as lines are added above it. User
// data, not the block state: the highlighter owns the state.
class BreakpointMark final : public QTextBlockUserData {};

// Lightness runs from 0 to 255, so white (255) takes the light set of colours and #1e1e1e (30) the
// dark one.
bool Dark(const QColor& base) { return base.lightness() < 128; }

QTextBlock BlockOfLine(const QTextDocument* document, std::int32_t line) {
  return line >= 1 ? document->findBlockByNumber(line - 1) : QTextBlock();
}

}  // namespace

// ---- Colours ---------------------------------------------------------------------------------

ScriptHighlighter::ScriptHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  // Fills the formats before anything is coloured; ScriptEditor calls SetBase again with its own
  // palette's base.
  SetBase(Qt::white);
}

void ScriptHighlighter::SetBase(const QColor& base) {
  const bool dark = Dark(base);
  // Each pair keeps a contrast of 4.5:1 or more against white and against #1e1e1e or darker.
  struct Look {
    SpanKind kind;
    QColor light, dark;
    bool bold, italic;
  };
  const Look looks[] = {
      {SpanKind::Statement, QColor(0, 0, 160), QColor(110, 170, 255), true, false},
      {SpanKind::Label, QColor(128, 0, 128), QColor(220, 140, 230), true, false},
      {SpanKind::Quoted, QColor(150, 60, 0), QColor(240, 170, 110), false, false},
      {SpanKind::Comment, QColor(0, 110, 0), QColor(120, 200, 120), false, true},
      {SpanKind::DiceTerm, QColor(170, 0, 0), QColor(255, 130, 130), true, false},
      {SpanKind::Function, QColor(0, 110, 120), QColor(90, 210, 220), true, false},
  };
  for (const Look& look : looks) {
    // The kind's value is the index, and formats_ ends at Function: Function must stay the last
    // SpanKind, and a kind without a row in the table is drawn in the plain format.
    QTextCharFormat& format = formats_[static_cast<int>(look.kind)];
    format = QTextCharFormat();
    format.setForeground(dark ? look.dark : look.light);
    if (look.bold) format.setFontWeight(QFont::Bold);
    format.setFontItalic(look.italic);
  }
  // Blocks keep the formats they were last given, so text already coloured needs another pass to
  // take the new ones.
  rehighlight();
}

const QTextCharFormat& ScriptHighlighter::FormatOf(SpanKind kind) const {
  return formats_[static_cast<int>(kind)];
}

// Qt calls this for one block at a time, so span positions count from the start of that line. No
// block state is set: a line's colours depend on its own text alone.
void ScriptHighlighter::highlightBlock(const QString& text) {
  for (const LineSpan& span : ScriptLineSpans(ToText(text))) {
    setFormat(static_cast<int>(span.start), static_cast<int>(span.length), FormatOf(span.kind));
  }
}

// ---- The gutter ------------------------------------------------------------------------------

class ScriptGutter final : public QWidget {
 public:
  // A child of the editor, not of its viewport, so it can lie in the left margin that
  // UpdateGutterWidth keeps free. It holds no line data: painting and clicks go to the editor,
  // which knows the block geometry.
  explicit ScriptGutter(ScriptEditor* editor) : QWidget(editor), editor_(editor) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(ScriptEditor::tr("Click to set or clear a breakpoint (F9)"));
  }
  QSize sizeHint() const override { return QSize(editor_->GutterWidth(), 0); }

 protected:
  void paintEvent(QPaintEvent* event) override { editor_->PaintGutter(event); }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const std::int32_t line = editor_->LineAtGutterY(event->position().toPoint().y());
    if (line > 0) editor_->ToggleBreakpoint(line);
  }

 private:
  ScriptEditor* editor_;
};

ScriptEditor::ScriptEditor(QWidget* parent)
    : QPlainTextEdit(parent), highlighter_(new ScriptHighlighter(document())) {
  gutter_ = new ScriptGutter(this);
  gutter_->setObjectName(QStringLiteral("scriptGutter"));
  highlighter_->SetBase(palette().color(QPalette::Base));
  connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateGutterWidth(); });
  connect(this, &QPlainTextEdit::updateRequest, this, &ScriptEditor::UpdateGutter);
  UpdateGutterWidth();
}

// Room for at least two digits, so the text does not shift while a short script grows. 99 lines
// need 2 digits and 100 need 3; for 1000 the loop sees 1000 and then 100, which makes 4.
int ScriptEditor::GutterWidth() const {
  int digits = 2;
  for (int n = qMax(1, blockCount()); n >= 100; n /= 10) ++digits;
  // The line number, then room for the breakpoint's dot.
  return 6 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits + fontMetrics().height();
}

void ScriptEditor::UpdateGutterWidth() { setViewportMargins(GutterWidth(), 0, 0, 0); }

// A scroll moves the pixels already drawn and repaints only the strip it uncovers; other updates
// repaint the same band of rows in the gutter as in the text.
void ScriptEditor::UpdateGutter(const QRect& rect, int dy) {
  if (dy != 0) {
    gutter_->scroll(0, dy);
  } else {
    gutter_->update(0, rect.y(), gutter_->width(), rect.height());
  }
  if (rect.contains(viewport()->rect())) UpdateGutterWidth();
}

void ScriptEditor::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect inside = contentsRect();
  // The gutter starts at the same top as the viewport, whose top margin is 0. That lets block
  // positions, which are in viewport coordinates, serve unchanged as gutter y values in painting
  // and in clicks.
  gutter_->setGeometry(QRect(inside.left(), inside.top(), GutterWidth(), inside.height()));
}

void ScriptEditor::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) {
    {
      // Colouring again is no edit of the text: no textChanged may reach the modified mark.
      const QSignalBlocker quiet(this);
      highlighter_->SetBase(palette().color(QPalette::Base));
    }
    viewport()->update();
    // The tints depend on the base colour, so a change from light to dark must rebuild the marks,
    // or pale bands would stay under pale text.
    ApplyMarks();
  } else if (event->type() == QEvent::FontChange) {
    UpdateGutterWidth();
  }
}

// Walks down from the first visible block and stops at the first one that starts below y. The
// bottom edge belongs to the next row: with rows at 0 to 16 and 16 to 32, y = 16 gives the second
// line.
std::int32_t ScriptEditor::LineAtGutterY(int y) const {
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
    if (box.top() > y) break;
    if (block.isVisible() && y < box.bottom()) return block.blockNumber() + 1;
  }
  return 0;
}

// Gives the middle of the row, so that LineAtGutterY leads back to the same line while it is in
// view. A line that does not exist gives -1; one scrolled out of view gives a y outside the
// gutter.
int ScriptEditor::GutterYOfLine(std::int32_t line) const {
  const QTextBlock block = BlockOfLine(document(), line);
  if (!block.isValid()) return -1;
  const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
  return static_cast<int>(box.center().y());
}

void ScriptEditor::PaintGutter(QPaintEvent* event) {
  QPainter painter(gutter_);
  const QPalette& colours = palette();
  painter.fillRect(event->rect(), colours.color(QPalette::Window));
  const int dot = fontMetrics().height();
  const int numbersRight = gutter_->width() - dot - 2;
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
    if (box.top() > event->rect().bottom()) break;
    if (!block.isVisible() || box.bottom() < event->rect().top()) continue;
    const int line = block.blockNumber() + 1;
    // One text row high, not the whole block: when a long line wraps, its number and marks stay
    // beside its first row.
    const QRect row(0, static_cast<int>(box.top()), numbersRight, fontMetrics().height());
    painter.setPen(line == currentLine_ ? colours.color(QPalette::WindowText)
                                        : colours.color(QPalette::PlaceholderText));
    painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, QString::number(line));
    // With a gutter 40 wide and a font 16 high, the numbers end at 22 and the mark is a 12 pixel
    // square starting at 25.
    const QRect mark(numbersRight + 3, row.top() + 2, dot - 4, dot - 4);
    if (block.userData()) {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(200, 30, 30));
      painter.drawEllipse(mark);
    }
    // Drawn after the dot, so on a breakpoint line the arrow lies on top of it.
    if (line == currentLine_) {
      // The arrow of the line a paused run waits at.
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(230, 170, 0));
      const QPolygon arrow({QPoint(mark.left(), mark.top()),
                            QPoint(mark.right(), mark.center().y()),
                            QPoint(mark.left(), mark.bottom())});
      painter.drawPolygon(arrow);
    }
  }
}

// ---- Breakpoints and marks -------------------------------------------------------------------

bool ScriptEditor::HasBreakpoint(std::int32_t line) const {
  const QTextBlock block = BlockOfLine(document(), line);
  return block.isValid() && block.userData() != nullptr;
}

bool ScriptEditor::HasBreakpoints() const {
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (block.userData()) return true;
  }
  return false;
}

void ScriptEditor::ToggleBreakpoint(std::int32_t line) {
  QTextBlock block = BlockOfLine(document(), line);
  if (!block.isValid()) return;
  // The block owns its user data and deletes the old object when it is replaced, so passing
  // nullptr both clears the breakpoint and frees its mark.
  block.setUserData(block.userData() ? nullptr : new BreakpointMark);
  // User data is not text, so changing it brings no updateRequest; the gutter has to be repainted
  // from here.
  gutter_->update();
  Q_EMIT BreakpointsChanged();
}

void ScriptEditor::ToggleBreakpointAtCursor() { ToggleBreakpoint(textCursor().blockNumber() + 1); }

// A line outside the document is still remembered, but the cursor stays where it is and ApplyMarks
// draws nothing for it.
void ScriptEditor::MarkFailure(std::int32_t line) {
  failureLine_ = line;
  const QTextBlock block = BlockOfLine(document(), line);
  if (block.isValid()) {
    QTextCursor cursor(block);
    setTextCursor(cursor);
    centerCursor();
  }
  ApplyMarks();
}

void ScriptEditor::MarkCurrentLine(std::int32_t line) {
  currentLine_ = line;
  const QTextBlock block = BlockOfLine(document(), line);
  if (block.isValid()) {
    QTextCursor cursor(block);
    setTextCursor(cursor);
    // Scrolls only when the line is out of view, so stepping through nearby lines leaves the text
    // still, unlike the centring in MarkFailure.
    ensureCursorVisible();
  }
  ApplyMarks();
}

void ScriptEditor::ClearRunMarks() {
  if (failureLine_ == 0 && currentLine_ == 0) return;
  failureLine_ = 0;
  currentLine_ = 0;
  ApplyMarks();
}

// Whole-line backgrounds: the failed line red, the waiting line amber, tinted for the palette.
void ScriptEditor::ApplyMarks() {
  const bool dark = Dark(palette().color(QPalette::Base));
  QList<QTextEdit::ExtraSelection> marks;
  auto mark = [&](std::int32_t line, const QColor& light, const QColor& darkColour) {
    const QTextBlock block = BlockOfLine(document(), line);
    if (!block.isValid()) return;
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(block);
    selection.format.setBackground(dark ? darkColour : light);
    // The cursor selects no characters; this property is what makes the background cover the row.
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    marks.append(selection);
  };
  mark(failureLine_, QColor(255, 205, 205), QColor(110, 30, 30));
  mark(currentLine_, QColor(255, 236, 160), QColor(100, 80, 0));
  // This replaces the whole list, which is why both marks are rebuilt even when only one line has
  // changed.
  setExtraSelections(marks);
  gutter_->update();
}

}  // namespace zorvane
