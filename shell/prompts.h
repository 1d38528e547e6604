// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The questions and file dialogs of the script pane, behind an interface so that tests can
// answer them.
#pragma once

#include <optional>

#include <QCoreApplication>
#include <QString>

class QWidget;

namespace zorvane {

class ShellPrompts {
 public:
  enum class Answer { Yes, No, Cancel };

  virtual ~ShellPrompts() = default;
  // Yes, No and Cancel, the critical-error icon, the program's title. Closing the box is Cancel.
  virtual Answer AskYesNoCancel(const QString& text) = 0;
  // Yes and No, the warning icon, the program's title, for a question whose Yes could do harm:
  // No is the default button, and closing the box is No. True for Yes.
  virtual bool AskYesDefaultNo(const QString& text) = 0;
  // An OK-only box with the program's title.
  virtual void ShowError(const QString& text) = 0;
  // The open dialog: an existing file. `presetName` is the file name shown at first; the
  // dialog starts in the current working directory. nullopt is a cancel.
  virtual std::optional<QString> OpenFileName(const QString& title, const QString& presetName) = 0;
  // The save dialog: any name in an existing directory. No question about overwriting: the
  // caller asks. nullopt is a cancel.
  virtual std::optional<QString> SaveFileName(const QString& title, const QString& presetName) = 0;
};

// Message boxes and the toolkit's file dialogs, parented to `parent`.
class QtPrompts final : public ShellPrompts {
  Q_DECLARE_TR_FUNCTIONS(QtPrompts)

 public:
  explicit QtPrompts(QWidget* parent) : parent_(parent) {}
  Answer AskYesNoCancel(const QString& text) override;
  bool AskYesDefaultNo(const QString& text) override;
  void ShowError(const QString& text) override;
  std::optional<QString> OpenFileName(const QString& title, const QString& presetName) override;
  std::optional<QString> SaveFileName(const QString& title, const QString& presetName) override;

 private:
  QWidget* parent_;
};

}  // namespace zorvane
