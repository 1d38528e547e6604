// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/result_label.h"

#include <QPainter>
#include <QStyle>

namespace zorvane {

// Draws a result at the largest font size that fits, while the stored text stays whole. Painting
// and both Shown queries run the same fit afresh, so the queries give what a paint at the current
// width, font and text would use, with no cached size to keep up to date.
ResultLabel::ResultLabel(QWidget* parent) : QLabel(parent) {}

void ResultLabel::setText(const QString& text) {
  QLabel::setText(text);
  setToolTip(text);
  setAccessibleName(text);
}

void ResultLabel::Fit(QFont& font, QString& shown) const {
  font = this->font();
  shown = text();
  // The margin counts on both sides: 200 pixels with a margin of 4 leave 192. With no room at all,
  // the label's own font and the whole text are handed back.
  const int room = contentsRect().width() - 2 * margin();
  if (room <= 0) return;
  // The font's own size first, then smaller in half points down to the minimum.
  for (qreal size = font.pointSizeF(); size >= kMinimumPointSize; size -= 0.5) {
    font.setPointSizeF(size);
    if (QFontMetricsF(font).horizontalAdvance(shown) <= room) return;
  }
  font.setPointSizeF(kMinimumPointSize);
  shown = QFontMetrics(font).elidedText(shown, Qt::ElideMiddle, room);
}

QFont ResultLabel::ShownFont() const {
  QFont font;
  QString shown;
  Fit(font, shown);
  return font;
}

QString ResultLabel::ShownText() const {
  QFont font;
  QString shown;
  Fit(font, shown);
  return shown;
}

void ResultLabel::paintEvent(QPaintEvent*) {
  QFont font;
  QString shown;
  Fit(font, shown);
  QPainter painter(this);
  painter.setFont(font);
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                        isEnabled(), shown, foregroundRole());
}

}  // namespace zorvane
