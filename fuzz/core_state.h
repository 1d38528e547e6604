// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Each fuzz input runs in a state of its own (an OwnedState made at the top of the input), so
// that one input cannot change how the next one runs. Inside one input, ResetCoreState starts
// the program over, as a second start of the desktop program would, keeping the host.
#pragma once

#include "script/state.h"

namespace zorvane::fuzz {

inline void ResetCoreState() { CurrentState().Reset(); }

}  // namespace zorvane::fuzz
