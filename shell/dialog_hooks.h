// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Connects the main window to the preferences dialog and the About box.
#pragma once

#include "settings/settings_file.h"

namespace zorvane {

class frmMain;

// Prefs opens frmPrefs (enabled from now on); F1, the icon and the notice open frmAbout.
// `settings` is the folder the window reads and saves its settings in.
void ConnectDialogs(frmMain& window, const SettingsFolder& settings);

}  // namespace zorvane
