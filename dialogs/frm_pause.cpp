// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "dialogs/frm_pause.h"

#include <QLabel>
#include <QPushButton>

#include "evaluate/host.h"
#include "evaluate/state.h"

namespace zorvane {

// Shows a pause without blocking and ties it to the shared run flags: the constructor raises
// paused, done() lowers it, and the destructor lowers it only for a dialog that never reached
// done(). Cancel also raises breakFlag. One static placement is shared by successive pauses.
RememberedPlacement& frmPause::Placement() {
  static RememberedPlacement placement;
  return placement;
}

frmPause::frmPause(QWidget* parent)
    : ScriptDialog(parent, tr("Paused..."), 2430, 1335, Placement(), false) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  Command1 = new QPushButton(tr("&Continue"), this);
  PlaceTwips(Command1, 120, 840, 1215, 375);
  Command1->setDefault(true);
  Command1->setAutoDefault(false);
  btnCancel = new QPushButton(tr("Cancel"), this);
  PlaceTwips(btnCancel, 1440, 840, 855, 375);
  btnCancel->setAutoDefault(false);
  SetCancelButton(btnCancel);
  Label1 = MakeLabel(this, tr("Paused, please click 'Continue' to continue with the script..."),
                     Qt::AlignHCenter | Qt::AlignTop);
  PlaceTwips(Label1, 120, 120, 2175, 615);

  connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    // Raised before reject(), because done() lowers paused and the break must already stand when
    // the runner's wait ends.
    RunFlags().breakFlag = true;
    reject();
  });
  RunFlags().paused = true;
}

frmPause::~frmPause() {
  // After done() the flag may belong to the next pause already.
  if (!closed_) RunFlags().paused = false;
}

void frmPause::done(int result) {
  closed_ = true;
  ScriptDialog::done(result);
  // Lowered last, so the place is remembered and the pointer restored before the script goes on.
  RunFlags().paused = false;
}

}  // namespace zorvane
