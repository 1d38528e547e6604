// zorvane: the desktop program. The main window over the core, with the Qt host.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QApplication>

#include "engine/settings_file.h"
#include "evaluate/host.h"
#include "shell/dialog_hooks.h"
#include "shell/frm_main.h"
#include "shell/qt_host.h"

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// QApplication aborts when it finds no display; the platform Qt would pick is known from the
// environment before it is constructed.
bool DisplayAvailable() {
  if (Set("QT_QPA_PLATFORM")) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (std::strncmp(platform, "xcb", 3) == 0) return Set("DISPLAY");
    if (std::strncmp(platform, "wayland", 7) == 0) return Set("WAYLAND_DISPLAY");
    return true;  // offscreen, vnc, eglfs, ...: the platform needs no display server
  }
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  if (!DisplayAvailable()) {
    std::fputs("zorvane: no graphical display (DISPLAY and WAYLAND_DISPLAY are not set); "
               "zorvane-roll rolls dice and runs scripts at the terminal.\n",
               stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zorvane"));
  QApplication::setDesktopFileName(QStringLiteral("zorvane"));
  zorvane::QtHost host;
  zorvane::SetHost(&host);
  int rc = 0;
  {
    const std::string settingsDirectory = zorvane::SettingsDirectory();
    zorvane::frmMain window(host, settingsDirectory);
    zorvane::ConnectDialogs(window, settingsDirectory);
    window.StartUp();
    rc = QApplication::exec();
  }
  zorvane::SetHost(nullptr);
  return rc;
}
