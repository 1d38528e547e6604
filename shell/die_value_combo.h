// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The die value box as the mirror of the die value list.
#pragma once

#include "settings/die_value_list.h"

class QComboBox;

namespace zorvane {

// Clears the box's drop-down list and adds the list's entries in order. The box's text is left
// for the caller to set.
void RefillDieValueBox(QComboBox& box, const DieValueList& list);

// Position of the first entry of the box's list equal to `text` without regard to case; -1
// when there is none.
int FindDieValueEntry(const QComboBox& box, TextView text);

}  // namespace zorvane
