// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// What every dialog of the desktop program shares: measures in twips, the fixed dialog border,
// Enter and Esc, the opening places, the sorted list boxes and the font dialog.
#pragma once

#include <functional>
#include <optional>

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QString>

#include "engine/settings.h"

class QColor;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace zorvane {

// Twips (1/1440 inch) and pixels of the screen `widget` is on (the primary screen before it
// has one), converted as in the main window: by the screen's logical dots per inch.
double TwipsPerPixelX(const QWidget* widget);
double TwipsPerPixelY(const QWidget* widget);
int TwipsToPxX(const QWidget* widget, double twips);
int TwipsToPxY(const QWidget* widget, double twips);

// Places `control` at left, top, width, height in twips of its parent's client area. Edges
// are rounded, not sizes, so that neighbours meet where the twips say.
void PlaceTwips(QWidget* control, double left, double top, double width, double height);

// A label of plain text (a prompt such as "<x>" is no markup), wrapped at its width.
QLabel* MakeLabel(QWidget* parent, const QString& text,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
// A band of a fixed background colour (a caption, a prompt, a mark): its text takes black or
// white, whichever reads on that colour, so that it reads in a light and in a dark palette.
void MakeFixedBand(QWidget* widget, const QColor& background);
// The prompt labels of the script dialogs: background red, green and blue 192 each.
QLabel* MakePromptLabel(QWidget* parent, const QString& text);

// The dialogs' control font: "MS Sans Serif" (or the sans-serif face the font matcher finds
// for it) in `points`.
QFont DialogFont(double points = 8.25, bool bold = false, bool italic = false);
QFont FontFromRecord(const FontRecord& record);
// Face name, size, bold and italic of `font` in a settings record.
FontRecord RecordFromFont(const QFont& font);

// A dialog with the fixed border: no resizing, no minimise or maximise button, the close box,
// a client area of the given twips, and the control font. Enter presses the default button
// (QDialog's own rule); Esc presses the cancel button set with SetCancelButton and does nothing
// when there is none. Every way of closing (a button, Esc, the close box) goes through done().
class FixedDialog : public QDialog {
 public:
  FixedDialog(QWidget* parent, const QString& title, double clientWidthTwips,
              double clientHeightTwips);

  void SetCancelButton(QPushButton* button) { cancelButton_ = button; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPushButton* cancelButton_ = nullptr;
};

// The opening place of the preferences, die type and About dialogs: the top-left corner of
// `owner`'s frame, moved left when the dialog would pass the right edge of the screen.
void PlaceAtOwnerCorner(QWidget* dialog, const QWidget* owner);

// Adds an entry to a list box that keeps its entries sorted: before the first entry that sorts
// after `text` (after equal ones). `number` is attached to the entry (Qt::UserRole). Returns
// the entry's row.
int InsertSorted(QListWidget* list, const QString& text, Qt::CaseSensitivity sensitivity,
                 int number = 0);

// The font dialog, behind an interface so that tests can answer it.
class FontChooser {
 public:
  struct Answer {
    enum class Outcome { Chosen, Cancelled, Failed } outcome;
    QFont font;     // Chosen: the font
    QString error;  // Failed: what went wrong, for the message box
  };
  virtual ~FontChooser() = default;
  // Opens the dialog preset with `current` (face name, size, bold and italic).
  virtual Answer Choose(const QFont& current, QWidget* parent) = 0;
};

// The toolkit's standard font dialog. It fails when the system offers no font at all.
class StandardFontChooser final : public FontChooser {
  Q_DECLARE_TR_FUNCTIONS(StandardFontChooser)

 public:
  Answer Choose(const QFont& current, QWidget* parent) override;
};

// The chooser the dialogs use; never null. Tests install their own; nullptr puts the standard
// dialog back.
FontChooser& CurrentFontChooser();
void SetFontChooser(FontChooser* chooser);

// Runs the font dialog for `current`. A chosen font is returned; a cancel returns nothing; a
// failure shows its message (the program's title) and returns nothing, and the program goes on.
std::optional<QFont> ChooseFont(const QFont& current, QWidget* parent);

}  // namespace zorvane
