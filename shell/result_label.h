// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The main window's result label: it shows the whole result, the sign, every digit and the
// exponent, at the largest font size that fits its width.
#pragma once

#include <QLabel>

namespace zorvane {

class ResultLabel final : public QLabel {
 public:
  // The smallest size the result is drawn at, in points; a text that is still too wide is
  // elided in the middle, so that its sign and its exponent stay in sight.
  static constexpr qreal kMinimumPointSize = 7;

  explicit ResultLabel(QWidget* parent = nullptr);

  // The text stays whole (text(), the tool tip and the accessible name hold all of it); only
  // the drawing fits it.
  void setText(const QString& text);

  // What is drawn now: the font and the text, which is the whole text unless even the minimum
  // size does not fit.
  QFont ShownFont() const;
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Fit(QFont& font, QString& shown) const;
};

}  // namespace zorvane
