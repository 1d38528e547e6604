// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// frmGet: the number dialog of GET.
#pragma once

#include "dialogs/script_dialog.h"
#include "evaluate/text.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zorvane {

class frmGet final : public ScriptDialog {
  Q_OBJECT

 public:
  explicit frmGet(QWidget* parent = nullptr);

  // The statement's part: the question and the box's first text (selected when shown).
  void SetQuestion(const Text& prompt, const Text& prefill);
  // After Okay: the number read from the box (0 when it starts with no number); otherwise the
  // value it had when the dialog opened, 0.
  double NumberResult() const { return numberResult_; }

  QLabel* lblPrompt;
  QLineEdit* txtGet;
  QPushButton* cmdOkay;

  static RememberedPlacement& Placement();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Okay();

  double numberResult_ = 0;
};

}  // namespace zorvane
