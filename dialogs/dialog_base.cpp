// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "dialogs/dialog_base.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QFontDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "desktop_text/qt_text.h"
#include "evaluate/host.h"

namespace zorvane {
namespace {

// Gives the dialogs a shared scale, look and keyboard behaviour. Positions come in twips and
// become pixels through the logical dots per inch of the widget's screen, or of the primary screen
// when it has none, so the placing helpers and the FixedDialog constructor agree on sizes.
// FixedDialog turns Enter and Esc into button clicks, so a dialog's logic sits in its buttons'
// handlers. Font picking goes through one replaceable chooser pointer, and ChooseFont reduces the
// chooser's three outcomes to a font or nothing.
const QScreen* ScreenOf(const QWidget* widget) {
  const QScreen* screen = widget ? widget->screen() : nullptr;
  return screen ? screen : QGuiApplication::primaryScreen();
}

StandardFontChooser gStandardFontChooser;
FontChooser* gFontChooser = &gStandardFontChooser;

}  // namespace

// An inch is 1440 twips, so a pixel is 15 twips at 96 dots per inch and 12 at 120.
double TwipsPerPixelX(const QWidget* widget) {
  return 1440.0 / ScreenOf(widget)->logicalDotsPerInchX();
}
double TwipsPerPixelY(const QWidget* widget) {
  return 1440.0 / ScreenOf(widget)->logicalDotsPerInchY();
}
int TwipsToPxX(const QWidget* widget, double twips) {
  return static_cast<int>(std::lround(twips / TwipsPerPixelX(widget)));
}
int TwipsToPxY(const QWidget* widget, double twips) {
  return static_cast<int>(std::lround(twips / TwipsPerPixelY(widget)));
}

// The size is the difference of two rounded edges. At 15 twips a pixel, left 100 and width 100
// give edges 7 and 13, so 6 pixels; a neighbour at 200 starts at 13, which a width rounded by
// itself to 7 would overlap. Neither size falls below one pixel.
void PlaceTwips(QWidget* control, double left, double top, double width, double height) {
  const int x = TwipsToPxX(control, left);
  const int y = TwipsToPxY(control, top);
  control->setGeometry(x, y, std::max(1, TwipsToPxX(control, left + width) - x),
                       std::max(1, TwipsToPxY(control, top + height) - y));
}

QLabel* MakeLabel(QWidget* parent, const QString& text, Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(alignment);
  return label;
}

void MakeFixedBand(QWidget* widget, const QColor& background) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, background);
  // Black or white, whichever stands out more from the band (the palette's own text colour
  // is white in a dark theme, unreadable on a light grey).
  const QColor text = qGray(background.rgb()) >= 128 ? QColor(0, 0, 0) : QColor(255, 255, 255);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Text, text);
  }
  QColor disabled = text;
  // Disabled text keeps the chosen colour at 160 of 255 opacity, so it looks dimmed against the
  // band.
  disabled.setAlpha(160);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
  palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
  widget->setPalette(palette);
  // Without this a child widget shows its parent's background, and the Window colour set above
  // would not appear.
  widget->setAutoFillBackground(true);
}

QLabel* MakePromptLabel(QWidget* parent, const QString& text) {
  QLabel* label = MakeLabel(parent, text);
  MakeFixedBand(label, QColor(0xC0, 0xC0, 0xC0));
  return label;
}

QFont DialogFont(double points, bool bold, bool italic) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QFont FontFromRecord(const FontRecord& record) {
  QFont font = DialogFont(record.size, On(record.bold), On(record.italic));
  // Only the family is replaced; the sans-serif hint from DialogFont stays to guide the match when
  // the named face is not installed.
  font.setFamily(ToQString(record.name));
  return font;
}

FontRecord RecordFromFont(const QFont& font) {
  // Bold and italic are stored as -1 for on and 0 for off. The font should be sized in points:
  // pointSizeF gives -1 for one sized in pixels.
  return {ToText(font.family()), static_cast<float>(font.pointSizeF()), font.bold() ? -1 : 0,
          font.italic() ? -1 : 0};
}

FixedDialog::FixedDialog(QWidget* parent, const QString& title, double clientWidthTwips,
                         double clientHeightTwips)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setWindowTitle(title);
  setFont(DialogFont());
  setFixedSize(TwipsToPxX(this, clientWidthTwips), TwipsToPxY(this, clientHeightTwips));
}

void FixedDialog::keyPressEvent(QKeyEvent* event) {
  // The Enter key of the numeric keypad carries KeypadModifier, which must be masked out for it to
  // count as unmodified.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (cancelButton_ && cancelButton_->isEnabled()) cancelButton_->click();
    // Accepted even when no button was clicked, and never passed to QDialog, which would reject
    // the dialog on Esc.
    event->accept();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
    // Enter presses the button that has the focus, as on every desktop; elsewhere (a text box,
    // a list) the default button, when the dialog has one.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    if (focused && focused->window() == this && focused->isEnabled()) {
      focused->click();
      event->accept();
      return;
    }
    for (QPushButton* button : findChildren<QPushButton*>()) {
      if (button->isDefault() && button->isVisible() && button->isEnabled()) {
        button->click();
        event->accept();
        return;
      }
    }
    // With no button to press, Enter ends here and does not reach the parent widgets.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void PlaceAtOwnerCorner(QWidget* dialog, const QWidget* owner) {
  QPoint corner = owner ? owner->frameGeometry().topLeft() : QPoint(0, 0);
  const QRect screen = ScreenOf(owner ? owner : dialog)->geometry();
  const int width = dialog->frameGeometry().width();
  // QRect::right() is the last column inside, hence the + 1. On a screen of columns 0 to 1919, a
  // dialog 300 wide at 1700 would end at 2000, so it moves to 1620.
  if (corner.x() + width > screen.right() + 1) corner.setX(screen.right() + 1 - width);
  dialog->move(corner);
}

int InsertSorted(QListWidget* list, const QString& text, Qt::CaseSensitivity sensitivity,
                 int number) {
  // Stays at the end unless a later-sorting entry is found. The scan relies on the list being
  // sorted by the same sensitivity; adding "b" to a, b, c returns row 2.
  int row = list->count();
  for (int i = 0; i < list->count(); ++i) {
    if (QString::compare(list->item(i)->text(), text, sensitivity) > 0) {
      row = i;
      break;
    }
  }
  auto* item = new QListWidgetItem(text);
  item->setData(Qt::UserRole, number);
  list->insertItem(row, item);
  return row;
}

FontChooser::Answer StandardFontChooser::Choose(const QFont& current, QWidget* parent) {
  if (QFontDatabase::families().isEmpty()) {
    return {Answer::Outcome::Failed, current, tr("No fonts are installed.")};
  }
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, current, parent);
  if (!ok) return {Answer::Outcome::Cancelled, current, {}};
  return {Answer::Outcome::Chosen, chosen, {}};
}

FontChooser& CurrentFontChooser() { return *gFontChooser; }
void SetFontChooser(FontChooser* chooser) {
  // The chooser is not owned: it must outlive its use here, until another one or nullptr is set.
  gFontChooser = chooser ? chooser : &gStandardFontChooser;
}

std::optional<QFont> ChooseFont(const QFont& current, QWidget* parent) {
  const FontChooser::Answer answer = CurrentFontChooser().Choose(current, parent);
  switch (answer.outcome) {
    case FontChooser::Answer::Outcome::Chosen: return answer.font;
    case FontChooser::Answer::Outcome::Cancelled: return std::nullopt;
    case FontChooser::Answer::Outcome::Failed: break;
  }
  // Reached only for Failed, since the other two outcomes return inside the switch.
  ShowMessage(ToText(answer.error));
  return std::nullopt;
}

}  // namespace zorvane
