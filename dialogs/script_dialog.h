// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The common part of the script dialogs frmGet, frmPick and frmPause: the remembered place,
// and the normal mouse pointer while they are open.
#pragma once

#include <cstdint>

#include "dialogs/dialog_base.h"

namespace zorvane {

// Where the user last left one kind of dialog, kept until the program ends, in twips of 16
// bits. Left and top both 0: not placed yet, the dialog opens centred on its screen.
struct RememberedPlacement {
  std::int16_t left = 0, top = 0, width = 0, height = 0;
};

class ScriptDialog : public FixedDialog {
 public:
  // `rememberSize`: the dialog takes the remembered width and height too (frmPick).
  ScriptDialog(QWidget* parent, const QString& title, double clientWidthTwips,
               double clientHeightTwips, RememberedPlacement& placement, bool rememberSize);
  ~ScriptDialog() override;

  // Every way of closing comes here: the place is remembered and the pointer restored.
  void done(int result) override;

 private:
  void Remember();
  void RestorePointer();

  RememberedPlacement& placement_;
  bool rememberSize_;
  bool pointerSet_ = false;
};

}  // namespace zorvane
