// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/die_value_combo.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "desktop_text/qt_text.h"

namespace zorvane {

void RefillDieValueBox(QComboBox& box, const DieValueList& list) {
  // The box's signals would reach the window's pick handler through currentIndexChanged
  // cascades; a refill is not a pick.
  const QSignalBlocker blocker(box);
  box.clear();
  for (const Text& entry : list.Entries()) box.addItem(ToQString(entry));
  box.setCurrentIndex(-1);
}

int FindDieValueEntry(const QComboBox& box, TextView text) {
  for (int i = 0; i < box.count(); ++i) {
    if (EqualsNoCase(ToText(box.itemText(i)), text)) return i;
  }
  return -1;
}

}  // namespace zorvane
