// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "dialogs/frm_pick.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "desktop_text/qt_text.h"

namespace zorvane {

// Asks for one entry of a sorted list and reports it by its number in the unsorted input.
// SetChoices fills the list, with each number kept in the entry's UserRole data; Okay reads it
// back from the selected entry, and Cancel reports 0. SetChoices has to run before the dialog is
// shown, since the constructor leaves the list empty.
RememberedPlacement& frmPick::Placement() {
  static RememberedPlacement placement;
  return placement;
}

frmPick::frmPick(QWidget* parent)
    : ScriptDialog(parent, tr("Pick List..."), 6270, 2490, Placement(), true) {
  lstItems = new QListWidget(this);
  PlaceTwips(lstItems, 120, 600, 4455, 1785);
  cmdOkay = new QPushButton(tr("&Okay"), this);
  PlaceTwips(cmdOkay, 4800, 120, 1335, 495);
  cmdOkay->setDefault(true);
  cmdOkay->setAutoDefault(false);
  cmdCancel = new QPushButton(tr("&Cancel"), this);
  PlaceTwips(cmdCancel, 4800, 840, 1335, 495);
  cmdCancel->setAutoDefault(false);
  SetCancelButton(cmdCancel);

  lblPrompt = MakePromptLabel(this, tr("Please pick an item:"));
  PlaceTwips(lblPrompt, 120, 120, 4455, 375);
  // The list is named by the question it answers.
  lstItems->setAccessibleName(lblPrompt->text());

  connect(cmdOkay, &QPushButton::clicked, this, &frmPick::Okay);
  connect(cmdCancel, &QPushButton::clicked, this, &frmPick::Cancel);
  connect(lstItems, &QListWidget::itemDoubleClicked, this, &frmPick::Okay);
}

void frmPick::SetChoices(const Text& prompt, const std::vector<Text>& items, int defaultNumber) {
  lstItems->clear();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The number identifies an entry, not the row, because sorting moves rows: "pear" and "Apple"
    // get 1 and 2 but show as Apple, pear, so a default of 1 selects row 1.
    InsertSorted(lstItems, ToQString(items[i]), Qt::CaseInsensitive, static_cast<int>(i + 1));
  }
  for (int row = 0; row < lstItems->count(); ++row) {
    if (lstItems->item(row)->data(Qt::UserRole).toInt() == defaultNumber) {
      lstItems->setCurrentRow(row);
      break;
    }
  }
  pickResult_ = defaultNumber;
  if (!prompt.empty()) lblPrompt->setText(ToDisplayText(prompt));
  lstItems->setAccessibleName(lblPrompt->text());
  lstItems->setFocus();
}

void frmPick::Okay() {
  const QListWidgetItem* chosen = lstItems->currentItem();
  // An entry can be current without being selected; that counts as no choice.
  if (!chosen || !chosen->isSelected()) return Cancel();
  pickResult_ = chosen->data(Qt::UserRole).toInt();
  accept();
}

void frmPick::Cancel() {
  pickResult_ = 0;
  reject();
}

}  // namespace zorvane
