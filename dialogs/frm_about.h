// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// frmAbout: the program's name, version and notice.
#pragma once

#include <string>

#include "dialogs/dialog_base.h"

class QLabel;
class QPlainTextEdit;

namespace zorvane {

class frmAbout final : public FixedDialog {
  Q_OBJECT

 public:
  // `settingsDirectory`: where the notice says the settings files are kept; a non-empty
  // `readOnlyDirectory` is where the ones not kept there yet are read from. Opens at `owner`'s
  // top-left corner.
  frmAbout(QWidget* owner, const std::string& settingsDirectory,
           const std::string& readOnlyDirectory = {});

  // "Zorvane v0.1.0 (64-bit)": this build's version and word size.
  static QString ProgramVersionText();

  QLabel* Image1;
  QLabel* lblProgramVersion;
  QLabel* Label1;
  QPlainTextEdit* txtNotice;
  QPushButton* Command1;
};

}  // namespace zorvane
