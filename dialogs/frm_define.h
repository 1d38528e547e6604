// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// frmDefine: edits one die type for the preferences dialog, as a range or a number list, and
// writes its definition text straight into the preferences dialog's list.
#pragma once

#include "dialogs/dialog_base.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

namespace zorvane {

class frmDefine final : public FixedDialog {
  Q_OBJECT

 public:
  // `lstDefines`: the preferences dialog's list. `editedRow`: the 0-based row of the entry
  // being edited, or -1 for a new die type. Opens at `owner`'s top-left corner.
  frmDefine(QWidget* owner, QListWidget* lstDefines, int editedRow);

  QLabel* Label1;
  QLineEdit* txtDieName;
  QRadioButton* optRange;
  QRadioButton* optList;
  QGroupBox* fraRange;
  QLabel* Label3;
  QLineEdit* txtLow;
  QLabel* Label4;
  QLabel* Label5;
  QLineEdit* txtHigh;
  QGroupBox* fraList;
  QPlainTextEdit* txtList;
  QPushButton* btnOkay;
  QPushButton* btnCancel;

 private:
  void KindChanged();
  void Okay();

  QListWidget* lstDefines_;
  int editedRow_;
};

}  // namespace zorvane
