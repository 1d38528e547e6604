// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The settings layer's part of a roller's state: the main window's die value list and what the
// settings files' operations keep between calls.
#pragma once

#include "engine/state.h"
#include "settings/die_value_list.h"
#include "settings/profile.h"
#include "settings/settings_file.h"

namespace zorvane {

struct SettingsState : EngineState {
  DieValueList dieValueList;  // the main window's list
  IniState profile;           // the profile file operations' section, file and update
  FilesAsRead filesAsRead;    // what the last settings load found
  AtomicWriteStep writeStep;  // empty: the real step
};

// The installed state is always a whole State (script/state.h).
inline SettingsState& CurrentSettingsState() {
  return static_cast<SettingsState&>(CurrentEngineState());
}

// The main window's list.
inline DieValueList& CurrentDieValueList() { return CurrentSettingsState().dieValueList; }

}  // namespace zorvane
