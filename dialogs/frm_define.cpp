// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "dialogs/frm_define.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "evaluate/evaluate.h"
#include "evaluate/text.h"
#include "shell/qt_text.h"

namespace zorvane {

frmDefine::frmDefine(QWidget* owner, QListWidget* lstDefines, int editedRow)
    : FixedDialog(owner, tr("Define Die Types"), 7335, 2190),
      lstDefines_(lstDefines),
      editedRow_(editedRow) {
  // Created in tab order.
  txtDieName = new QLineEdit(this);
  PlaceTwips(txtDieName, 1200, 120, 4695, 285);
  optRange = new QRadioButton(tr("Range"), this);
  PlaceTwips(optRange, 240, 600, 2655, 255);
  optRange->setChecked(true);
  optList = new QRadioButton(tr("Number List"), this);
  PlaceTwips(optList, 3120, 600, 2775, 255);
  fraRange = new QGroupBox(tr("Range Die Definition"), this);
  PlaceTwips(fraRange, 120, 960, 2775, 1095);
  txtLow = new QLineEdit(QStringLiteral("1"), fraRange);
  PlaceTwips(txtLow, 120, 600, 855, 285);
  txtHigh = new QLineEdit(QStringLiteral("6"), fraRange);
  PlaceTwips(txtHigh, 1800, 600, 855, 285);
  fraList = new QGroupBox(tr("Number List Die Definition"), this);
  PlaceTwips(fraList, 3120, 960, 2775, 1095);
  txtList = new QPlainTextEdit(QStringLiteral("1,2,3,4,5,6"), fraList);
  txtList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtList->setTabChangesFocus(true);
  PlaceTwips(txtList, 120, 360, 2535, 615);
  btnOkay = new QPushButton(tr("&Okay"), this);
  PlaceTwips(btnOkay, 6120, 360, 1095, 615);
  btnOkay->setDefault(true);
  btnOkay->setAutoDefault(false);
  btnCancel = new QPushButton(tr("&Cancel"), this);
  PlaceTwips(btnCancel, 6120, 1320, 1095, 615);
  btnCancel->setAutoDefault(false);
  SetCancelButton(btnCancel);

  Label1 = MakeLabel(this, tr("Die Name"));
  PlaceTwips(Label1, 120, 120, 975, 255);
  Label3 = MakeLabel(fraRange, tr("Low end"));
  PlaceTwips(Label3, 120, 360, 855, 255);
  Label4 = MakeLabel(fraRange, tr("to"), Qt::AlignHCenter | Qt::AlignTop);
  PlaceTwips(Label4, 1200, 600, 375, 255);
  Label5 = MakeLabel(fraRange, tr("high end"));
  PlaceTwips(Label5, 1800, 360, 855, 255);

  PlaceAtOwnerCorner(this, owner);
  KindChanged();
  connect(optRange, &QRadioButton::toggled, this, &frmDefine::KindChanged);
  connect(btnOkay, &QPushButton::clicked, this, &frmDefine::Okay);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The frame of the chosen kind is enabled, and with it the controls inside it.
void frmDefine::KindChanged() {
  fraRange->setEnabled(optRange->isChecked());
  fraList->setEnabled(optList->isChecked());
}

void frmDefine::Okay() {
  Text name = ToText(txtDieName->text());
  // A blank name stores nothing; an edited entry stays as it was.
  if (Trim(name).empty()) return accept();
  if (name.empty() || Lower(TextView(name).substr(0, 1)) != u"d") name.insert(0, u"d");
  Text entry = name + u" = ";
  if (optRange->isChecked()) {
    entry += Trim(ToText(txtLow->text())) + u" to " + Trim(ToText(txtHigh->text()));
  } else {
    entry += RemoveWhitespace(ToText(txtList->toPlainText()));
  }
  if (editedRow_ >= 0 && editedRow_ < lstDefines_->count()) delete lstDefines_->takeItem(editedRow_);
  InsertSorted(lstDefines_, ToQString(entry), Qt::CaseInsensitive);
  accept();
}

}  // namespace zorvane
