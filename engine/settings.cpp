#include "engine/settings.h"

namespace zorvane {

Settings& CurrentSettings() {
  static Settings settings;
  return settings;
}

}  // namespace zorvane
