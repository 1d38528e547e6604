// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "dialogs/script_dialog.h"

#include <cmath>
#include <limits>

#include <QApplication>
#include <QCursor>
#include <QScreen>

namespace zorvane {
namespace {

// A place that does not fit 16-bit twips (a second screen far to the right) is not kept.
bool FitsTwips(double twips) {
  // The isfinite test also turns away NaN and infinity, which have no 16-bit value.
  return std::isfinite(twips) && twips >= std::numeric_limits<std::int16_t>::min() &&
         twips <= std::numeric_limits<std::int16_t>::max();
}

std::int16_t ToTwips16(double twips) { return static_cast<std::int16_t>(std::lround(twips)); }

}  // namespace

ScriptDialog::ScriptDialog(QWidget* parent, const QString& title, double clientWidthTwips,
                           double clientHeightTwips, RememberedPlacement& placement,
                           bool rememberSize)
    : FixedDialog(parent, title, clientWidthTwips, clientHeightTwips),
      placement_(placement),
      rememberSize_(rememberSize) {
  // The runner may have set the busy pointer; the person is asked something now.
  QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  pointerSet_ = true;

  if (placement_.left == 0 && placement_.top == 0) {
    if (rememberSize_) {
      placement_.width = ToTwips16(width() * TwipsPerPixelX(this));
      placement_.height = ToTwips16(height() * TwipsPerPixelY(this));
    }
    // The parent's screen is preferred, so the dialog appears where the user is working.
    const QScreen* screen = parent && parent->screen() ? parent->screen() : this->screen();
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    // The screen's own origin is added because a second screen need not start at 0: one at x 1920,
    // 1920 wide, puts a 420 wide dialog at 1920 + 750 = 2670.
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
  } else {
    move(TwipsToPxX(this, placement_.left), TwipsToPxY(this, placement_.top));
    // Without a remembered size the dialog keeps the client size the constructor was given.
    if (rememberSize_ && placement_.width > 0 && placement_.height > 0) {
      setFixedSize(TwipsToPxX(this, placement_.width), TwipsToPxY(this, placement_.height));
    }
  }
}

ScriptDialog::~ScriptDialog() { RestorePointer(); }

void ScriptDialog::done(int result) {
  // The place is read before QDialog::done hides the dialog.
  Remember();
  RestorePointer();
  QDialog::done(result);
}

void ScriptDialog::Remember() {
  // The frame's corner is stored because move() positions the frame; with the client area's corner
  // the dialog would creep by the frame's thickness at each opening.
  const QPoint corner = frameGeometry().topLeft();
  const double left = corner.x() * TwipsPerPixelX(this);
  const double top = corner.y() * TwipsPerPixelY(this);
  if (FitsTwips(left) && FitsTwips(top)) {
    placement_.left = ToTwips16(left);
    placement_.top = ToTwips16(top);
  } else {
    // Both become 0, so the next opening centres the dialog. At 15 twips a pixel, x 2185 gives
    // 32775, past the limit of 32767.
    placement_.left = placement_.top = 0;
  }
  if (rememberSize_) {
    placement_.width = ToTwips16(width() * TwipsPerPixelX(this));
    placement_.height = ToTwips16(height() * TwipsPerPixelY(this));
  }
}

void ScriptDialog::RestorePointer() {
  // Override pointers form a stack, so each dialog may take off only the one it put on. Both
  // done() and the destructor come here, and a second removal could take the runner's busy
  // pointer.
  if (!pointerSet_) return;
  pointerSet_ = false;
  QApplication::restoreOverrideCursor();
}

}  // namespace zorvane
