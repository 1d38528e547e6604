// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// What a widget really draws, for tests of colours in a light and in a dark palette.
#pragma once

#include <cstdlib>

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>

namespace zorvane::testing {

// A dark theme as qt6ct or a desktop's dark scheme gives it: light text on dark grounds.
inline QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 45));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Button, QColor(60, 60, 60));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  return dark;
}

// The colour a label is filled with, and the darkest or lightest pixel of its text: whichever
// lies further from the fill.
struct Drawn {
  QColor fill;
  QColor ink;
};
inline Drawn DrawnColours(QWidget* label) {
  const QImage image = label->grab().toImage();
  Drawn drawn{image.pixelColor(1, 1), image.pixelColor(1, 1)};
  int far = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int d = std::abs(qGray(c.rgb()) - qGray(drawn.fill.rgb()));
      if (d > far) {
        far = d;
        drawn.ink = c;
      }
    }
  }
  return drawn;
}

inline int GreyDistance(const QColor& a, const QColor& b) {
  return std::abs(qGray(a.rgb()) - qGray(b.rgb()));
}

}  // namespace zorvane::testing
