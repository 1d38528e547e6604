// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "dialogs/frm_about.h"
#include "version.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zorvane {
namespace {

// Builds the About box on FixedDialog: one button, a version line, a picture and a scrolling
// notice. The version and word size feed both the large label and the notice, and the word size
// comes from the pointer size, so 8-byte pointers give 64. The constructor does all the work, and
// its order matters where the label must have its text and width before its font is fitted.
constexpr int kWordBits = static_cast<int>(sizeof(void*) * 8);

QString Version() { return QStringLiteral(ZORVANE_VERSION); }

}  // namespace

QString frmAbout::ProgramVersionText() {
  return tr("Zorvane v%1 (%2-bit)").arg(Version()).arg(kWordBits);
}

frmAbout::frmAbout(QWidget* owner, const std::string& settingsDirectory,
                   const std::string& readOnlyDirectory)
    : FixedDialog(owner, tr("About Zorvane"), 4215, 3930) {
  // Created in tab order.
  Command1 = new QPushButton(tr("&Okay"), this);
  PlaceTwips(Command1, 1680, 3420, 855, 375);
  Command1->setDefault(true);
  Command1->setAutoDefault(false);
  // The same button is the default and the cancel button, so both Enter and Esc close the box
  // through its click.
  SetCancelButton(Command1);
  Label1 = MakeLabel(this, tr("A dice roller for tabletop role-playing games."));
  PlaceTwips(Label1, 720, 600, 3375, 495);
  lblProgramVersion = MakeLabel(this, ProgramVersionText(), Qt::AlignLeft | Qt::AlignVCenter);
  // The fitting loop below measures the text as a single line, so it must not wrap.
  lblProgramVersion->setWordWrap(false);
  PlaceTwips(lblProgramVersion, 720, 120, 3375, 375);
  // 18 points; smaller where the face that stands in for "MS Sans Serif" is too wide for the
  // label, so that the word size is never cut off.
  QFont big = DialogFont(18);
  // Shrinks in half-point steps and stops at 8 points even if the text is still too wide, so at
  // most 20 steps. At 96 dots per inch the label is 225 pixels wide.
  while (big.pointSizeF() > 8 && QFontMetrics(big).horizontalAdvance(lblProgramVersion->text()) >
                                     lblProgramVersion->width()) {
    big.setPointSizeF(big.pointSizeF() - 0.5);
  }
  lblProgramVersion->setFont(big);
  txtNotice = new QPlainTextEdit(this);
  txtNotice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves on to the next control instead of being taken by the text box.
  txtNotice->setTabChangesFocus(true);
  PlaceTwips(txtNotice, 120, 1200, 3975, 2055);

  Image1 = new QLabel(this);
  Image1->setPixmap(QPixmap(QStringLiteral(":/icons/zorvane.png")));
  Image1->setScaledContents(true);
  PlaceTwips(Image1, 120, 120, 480, 480);

  const auto native = [](const std::string& directory) {
    return QDir::toNativeSeparators(QString::fromStdString(directory));
  };
  QString where =
      tr("Its settings are kept in zorvane.ini and your die types and Always Add items in "
         "zorvane.def, both in %1.")
          .arg(native(settingsDirectory));
  // An empty directory means there is no second place to name, and the sentence is left out.
  if (!readOnlyDirectory.empty()) {
    where +=
        u' ' +
        tr("Until they are saved there, they are read from %1.").arg(native(readOnlyDirectory));
  }
  txtNotice->setPlainText(
      tr("(%1-bit version %2)").arg(kWordBits).arg(Version()) + QStringLiteral("\n\n") +
      tr("Zorvane rolls dice for tabletop role-playing games: dice expressions, your own die "
         "types, dice functions and small scripts with dialogs and output windows. It is free "
         "software under the MIT License; the LICENSE file that comes with it holds the "
         "terms.") +
      QStringLiteral("\n\n") + where);
  txtNotice->setReadOnly(true);

  PlaceAtOwnerCorner(this, owner);
  connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
  Command1->setFocus();
}

}  // namespace zorvane
