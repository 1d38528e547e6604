// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// frmPause: the pause dialog of PAUSE, shown without waiting. While it is open the paused flag
// is up and the runner waits at the next line; the main window and the output windows stay
// usable.
#pragma once

#include "dialogs/script_dialog.h"

class QLabel;
class QPushButton;

namespace zorvane {

class frmPause final : public ScriptDialog {
  Q_OBJECT

 public:
  // Raises the paused flag. The dialog deletes itself when it closes.
  explicit frmPause(QWidget* parent = nullptr);
  // A dialog taken down with its parent, never closed, lowers the flag too.
  ~frmPause() override;

  // Lowers the paused flag whatever closes the dialog.
  void done(int result) override;

  QLabel* Label1;
  QPushButton* Command1;
  QPushButton* btnCancel;

  static RememberedPlacement& Placement();

 private:
  bool closed_ = false;
};

}  // namespace zorvane
