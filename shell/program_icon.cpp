// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/program_icon.h"

namespace zorvane {

QIcon ProgramIcon() {
  QIcon icon(QStringLiteral(":/icons/zorvane.svg"));
  icon.addFile(QStringLiteral(":/icons/zorvane.png"), QSize(32, 32));
  return icon;
}

}  // namespace zorvane
