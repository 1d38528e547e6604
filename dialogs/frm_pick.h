// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// frmPick: the pick list dialog of PICKLIST.
#pragma once

#include <vector>

#include "dialogs/script_dialog.h"
#include "evaluate/text.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace zorvane {

class frmPick final : public ScriptDialog {
  Q_OBJECT

 public:
  explicit frmPick(QWidget* parent = nullptr);

  // The statement's part: `items` numbered from 1 in their order, shown sorted without regard
  // to case (equal texts in their order, as zorvane-roll lists them), with the entry
  // of `defaultNumber` selected; the pick result starts as `defaultNumber`. An empty `prompt`
  // keeps the dialog's own.
  void SetChoices(const Text& prompt, const std::vector<Text>& items, int defaultNumber);
  // The chosen item's number after Okay or a double click, 0 after Cancel (and after Okay with
  // no entry selected), else what SetChoices set.
  int PickResult() const { return pickResult_; }

  QLabel* lblPrompt;
  QListWidget* lstItems;
  QPushButton* cmdOkay;
  QPushButton* cmdCancel;

  static RememberedPlacement& Placement();

 private:
  void Okay();
  void Cancel();

  int pickResult_ = 0;  // 16-bit
};

}  // namespace zorvane
