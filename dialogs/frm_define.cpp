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

#include "desktop_text/qt_text.h"
#include "evaluate/evaluate.h"
#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/number.h"
#include "evaluate/text.h"

namespace zorvane {
namespace {

// What ToInt32 takes without an overflow: rounded half to even into 32 bits.
bool FitsInt32(double value) {
  try {
    ToInt32(value);
    return true;
  } catch (const RunTimeError&) {
    return false;
  }
}

}  // namespace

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

  txtDieName->setAccessibleName(tr("Die name"));
  txtLow->setAccessibleName(tr("Low end"));
  txtHigh->setAccessibleName(tr("High end"));
  txtList->setAccessibleName(tr("Number list"));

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
    // A limit the die type tables cannot hold is refused here, where it was typed; in the list
    // it would be dropped at Okay without a word.
    for (QLineEdit* limit : {txtLow, txtHigh}) {
      if (FitsInt32(ReadNumber(Trim(ToText(limit->text()))))) continue;
      ShowMessage(
          ToText(tr("The limits of a range die must be whole numbers from -2147483648 "
                    "to 2147483647.")));
      limit->setFocus();
      limit->selectAll();
      return;
    }
    entry += Trim(ToText(txtLow->text())) + u" to " + Trim(ToText(txtHigh->text()));
  } else {
    entry += RemoveWhitespace(ToText(txtList->toPlainText()));
  }
  if (editedRow_ >= 0 && editedRow_ < lstDefines_->count())
    delete lstDefines_->takeItem(editedRow_);
  // The highlight goes with the entry just written, so that a following Edit or Remove acts on
  // it and not on whatever row its old place now holds.
  lstDefines_->setCurrentRow(InsertSorted(lstDefines_, ToQString(entry), Qt::CaseInsensitive));
  accept();
}

}  // namespace zorvane
