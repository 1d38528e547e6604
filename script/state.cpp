#include "script/state.h"

#include <utility>

namespace zorvane {

void State::Reset() {
  Host* const installedHost = host;
  *this = State();
  host = installedHost;
}

StateScope::StateScope(State& state) : previous_(std::exchange(detail::gState, &state)) {}

StateScope::~StateScope() { detail::gState = previous_; }

}  // namespace zorvane
