// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// frmOutput: a script's output window. Any number can be open at once; each lives until the
// user or the script closes it.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace zorvane {

class frmOutput final : public QWidget {
  Q_OBJECT

 public:
  // Starts with font 3 of the settings. Deletes itself when it closes.
  explicit frmOutput(QWidget* parent = nullptr);

  QWidget* picButtonBar;
  QPushButton* btnClear;
  QPushButton* btnFont;
  QPlainTextEdit* txtWindow;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();
  void ChangeFont();
};

}  // namespace zorvane
