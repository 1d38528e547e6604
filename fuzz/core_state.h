// Puts the core's process-wide state back to what a fresh program holds, so that one fuzz input
// cannot change how the next one runs. Everything the core keeps between calls is reset here and
// nowhere else.
#pragma once

#include "engine/definitions.h"
#include "engine/die_value_list.h"
#include "engine/profile.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/host.h"

namespace zorvane::fuzz {

inline void ResetCoreState() {
  CurrentSettings() = Settings{};
  CurrentDieTables() = DieTables{};
  CurrentDieValueList().Clear();
  ScriptMargin().clear();
  RunFlags() = ScriptFlags{};
  IniResetForTesting();
}

}  // namespace zorvane::fuzz
