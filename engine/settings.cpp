#include "engine/settings.h"

namespace zorvane {

Settings detail::gSettings;

}  // namespace zorvane
