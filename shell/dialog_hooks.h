// Connects the main window to the preferences dialog and the About box.
#pragma once

#include <string>

namespace zorvane {

class frmMain;

// Prefs opens frmPrefs (enabled from now on); F1, the icon and the notice open frmAbout.
// `settingsDirectory` is the one the window reads and saves its settings in.
void ConnectDialogs(frmMain& window, const std::string& settingsDirectory);

}  // namespace zorvane
