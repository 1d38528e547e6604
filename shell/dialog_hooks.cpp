// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/dialog_hooks.h"
#include "settings/state.h"

#include <QComboBox>

#include "dialogs/frm_about.h"
#include "dialogs/frm_prefs.h"
#include "engine/settings.h"
#include "settings/settings_file.h"
#include "shell/die_value_combo.h"
#include "shell/frm_main.h"

namespace zorvane {
namespace {

void BringToFrontWhenOnTop(QWidget* dialog) {
  if (On(CurrentSettings().OnTop)) dialog->raise();
}

}  // namespace

void ConnectDialogs(frmMain& window, const SettingsFolder& settings) {
  // The window keeps this function and calls it long after ConnectDialogs has returned, so the
  // folder is captured by value; the window, which holds the function, can be captured by
  // reference.
  window.SetPreferencesDialog([&window, settings](QWidget* parent) {
    frmPrefs prefs(parent, [&window, settings] {
      // SaveSettings writes the placement held in the settings, so without this step first an
      // older one would go to the file.
      window.StorePlacement();
      return SaveSettings(settings, window.isMinimized());
    });
    BringToFrontWhenOnTop(&prefs);
    prefs.exec();
    if (prefs.DieValueListChanged()) {
      // The pinned items take their places in the list; the box keeps its text.
      const QString text = window.comboDieValue->currentText();
      RefillDieValueBox(*window.comboDieValue, CurrentDieValueList());
      // The refill clears the box and leaves no entry current, which would lose a die value typed
      // but not yet rolled.
      window.comboDieValue->setEditText(text);
    }
  });
  window.SetAboutBox([settings](QWidget* parent) {
    frmAbout about(parent, settings.directory, settings.fallback);
    BringToFrontWhenOnTop(&about);
    about.exec();
  });
}

}  // namespace zorvane
