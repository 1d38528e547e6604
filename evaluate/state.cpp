#include "evaluate/state.h"

namespace zorvane {

constinit thread_local EvaluateState* detail::gState = nullptr;

}  // namespace zorvane
