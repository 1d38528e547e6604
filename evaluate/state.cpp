// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "evaluate/state.h"

namespace zorvane {

constinit thread_local EvaluateState* detail::gState = nullptr;

}  // namespace zorvane
