// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// frmPrefs: the preferences dialog. The settings and die types are edited in its controls
// only; Okay stores them all at once, rebuilds the die type tables and saves the settings
// files; Cancel stores nothing.
#pragma once

#include <array>
#include <string>

#include "dialogs/dialog_base.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QScrollBar;

namespace zorvane {

class frmPrefs final : public FixedDialog {
  Q_OBJECT

 public:
  // Writes both settings files as they are in memory; returns the description of a failure,
  // or the empty text.
  using SaveSettingsFn = std::function<std::string()>;

  // Loads the controls from the current settings and die type tables. `saveSettings` is what
  // Okay saves with. Opens at `owner`'s top-left corner.
  frmPrefs(QWidget* owner, SaveSettingsFn saveSettings);

  // On after an Okay whose pinning of the Always Add items changed the die value list: the
  // main window's box is to be filled again.
  bool DieValueListChanged() const { return dieValueListChanged_; }

  // What Add and Edit open, modally; the preferences dialog fills it for Edit. Replaceable so
  // that tests can answer it; the default runs frmDefine::exec.
  std::function<void(class frmDefine&)> runDefine;

  QGroupBox* Frame1;
  QListWidget* lstDefines;
  QPushButton* btnAdd;
  QPushButton* btnEdit;
  QPushButton* btnRemove;
  QGroupBox* Frame2;
  QCheckBox* chkAddDice;
  QCheckBox* chkNewFirst;
  QLabel* Label2;
  QLabel* txtKeepNum;
  QLabel* Label3;
  QScrollBar* hscKeepNum;
  QLabel* Label1;
  QPlainTextEdit* txtAlways;
  QCheckBox* chkKeepAlways;
  std::array<QPushButton*, 3> btnFont;
  std::array<QLabel*, 3> lblFont;
  QCheckBox* chkFloat;
  QCheckBox* chkLongResults;
  QLabel* Label4;
  QLineEdit* txtDieType;
  QPushButton* btnOkay;
  QPushButton* btnCancel;

 private:
  void Load();
  void Add();
  void Edit();
  void Remove();
  void ChangeFont(std::size_t i);
  // lblFont(i) in `font`, its caption cut to the label's width.
  void ShowFont(std::size_t i, const QFont& font);
  void Okay();

  SaveSettingsFn saveSettings_;
  bool dieValueListChanged_ = false;
};

}  // namespace zorvane
