// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "script/state.h"

#include <utility>

namespace zorvane {

void State::Reset() {
  // The pointers are copied out because the assignment below replaces every member; the object's
  // address stays the same, so an installed scope still points at it.
  Host* const installedHost = host;
  RandomSource* const installedRandom = random;
  *this = State();
  host = installedHost;
  random = installedRandom;
}

StateScope::StateScope(State& state) : previous_(std::exchange(detail::gState, &state)) {}

StateScope::~StateScope() { detail::gState = previous_; }

}  // namespace zorvane
