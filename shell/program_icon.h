// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The program's icon for windows and the About box.
#pragma once

#include <QIcon>

namespace zorvane {

// Drawn from the SVG at whatever size and device pixel ratio asks for it (Qt's SVG icon engine,
// from libqt6svg6), so it stays sharp at 2x. At 32 x 32 device pixels the hand-set bitmap is
// used, and it is the only size left where the SVG engine is missing.
QIcon ProgramIcon();

}  // namespace zorvane
