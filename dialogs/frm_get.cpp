// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "dialogs/frm_get.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "desktop_text/qt_text.h"
#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/number.h"

namespace zorvane {

RememberedPlacement& frmGet::Placement() {
  static RememberedPlacement placement;
  return placement;
}

frmGet::frmGet(QWidget* parent)
    : ScriptDialog(parent, tr("Get..."), 6540, 1200, Placement(), false) {
  // Created in tab order.
  txtGet = new QLineEdit(this);
  PlaceTwips(txtGet, 4560, 120, 1815, 285);
  cmdOkay = new QPushButton(tr("&Okay"), this);
  PlaceTwips(cmdOkay, 4680, 600, 1575, 495);
  cmdOkay->setDefault(true);
  cmdOkay->setAutoDefault(false);

  lblPrompt = MakePromptLabel(this, tr("Please enter a number:"));
  PlaceTwips(lblPrompt, 120, 120, 4335, 855);
  // The answer box is named by the question it answers.
  txtGet->setAccessibleName(lblPrompt->text());

  connect(cmdOkay, &QPushButton::clicked, this, &frmGet::Okay);
}

void frmGet::SetQuestion(const Text& prompt, const Text& prefill) {
  lblPrompt->setText(ToDisplayText(prompt));
  txtGet->setAccessibleName(lblPrompt->text());
  txtGet->setText(ToQString(prefill));
}

void frmGet::showEvent(QShowEvent* event) {
  ScriptDialog::showEvent(event);
  txtGet->setFocus();
  txtGet->selectAll();
}

void frmGet::Okay() {
  try {
    numberResult_ = ReadNumber(ToText(txtGet->text()));
  } catch (const RunTimeError&) {
    // Beyond the range of a number: the dialog stays open for another answer.
    ShowMessage(u"The number is too large.");
    txtGet->setFocus();
    txtGet->selectAll();
    return;
  }
  accept();
}

}  // namespace zorvane
