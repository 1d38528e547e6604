#include "engine/state.h"

namespace zorvane {

Text& ScriptMargin() {
  static Text margin;
  return margin;
}

}  // namespace zorvane
