// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// zorvane: the desktop program. The main window over the core, with the Qt host.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

#include "evaluate/host.h"
#include "script/state.h"
#include "settings/settings_file.h"
#include "shell/dialog_hooks.h"
#include "shell/frm_main.h"
#include "shell/qt_host.h"
#include "shell/quit_signals.h"
#include "shell/translations.h"
#include "version.h"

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

// The program's own options. Qt's (-platform, -style, ...) are taken out of the arguments by
// QApplication, so only what is left after it is checked for errors.
class CommandLine {
 public:
  CommandLine() {
    parser_.setApplicationDescription(QStringLiteral(
        "Zorvane, a dice roller for tabletop role-playing games: type a die value such as\n"
        "3d6+2, d20 or @best(3,4d6) and roll it, or run a .die script. The settings\n"
        "(zorvane.ini) and die types (zorvane.def) live in $XDG_CONFIG_HOME/zorvane\n"
        "(~/.config/zorvane), or beside the program when they are already there.\n"
        "zorvane-roll rolls die values and runs scripts at the terminal."));
    // Qt's options are one dash and a word (-stylesheet, -platform): a word after one dash is
    // one option, never a bundle of one-letter ones (-stylesheet would hold -h).
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.addOption(help_);
    parser_.addOption(version_);
    parser_.addPositionalArgument(QStringLiteral("FILE"),
                                  QStringLiteral("A .die script to open in the script editor."),
                                  QStringLiteral("[FILE]"));
  }

  // Answers --help or --version on standard output; false when neither was asked. Unknown
  // arguments are left to Check, since they may be Qt's. Needs no display: the help text asks
  // only a QCoreApplication for the program's name.
  bool AnswerInformation(int argc, char** argv) {
    parser_.parse(Arguments(argc, argv));
    if (parser_.isSet(help_)) {
      QCoreApplication core(argc, argv);
      std::fputs(qPrintable(parser_.helpText()), stdout);
      return true;
    }
    if (parser_.isSet(version_)) {
      std::printf("zorvane %s\n", ZORVANE_VERSION);
      return true;
    }
    return false;
  }

  // The arguments that QApplication left: false, with the reason on standard error, when any
  // is not one of ours. One file name, the script to open, may follow the options.
  bool Check(const QStringList& arguments) {
    QString error;
    if (!parser_.parse(arguments)) {
      error = parser_.errorText();
    } else if (parser_.positionalArguments().size() > 1) {
      error = QStringLiteral("unexpected argument '%1'").arg(parser_.positionalArguments().at(1));
    } else {
      return true;
    }
    std::fprintf(stderr, "zorvane: %s\nTry 'zorvane --help' for more information.\n",
                 qPrintable(error));
    return false;
  }

  // The script named on the command line (after Check); empty when none was.
  QString ScriptFile() const {
    const QStringList files = parser_.positionalArguments();
    return files.isEmpty() ? QString() : files.first();
  }

 private:
  static QStringList Arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
  }

  QCommandLineParser parser_;
  const QCommandLineOption help_{{QStringLiteral("h"), QStringLiteral("help")},
                                 QStringLiteral("Show this help and exit.")};
  const QCommandLineOption version_{{QStringLiteral("V"), QStringLiteral("version")},
                                    QStringLiteral("Show the version and exit.")};
};

}  // namespace

int main(int argc, char** argv) {
  CommandLine commandLine;
  if (commandLine.AnswerInformation(argc, argv)) return 0;
  if (!DisplayAvailable()) {
    std::fputs(
        "zorvane: no graphical display (DISPLAY and WAYLAND_DISPLAY are not set); "
        "zorvane-roll rolls dice and runs scripts at the terminal.\n",
        stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zorvane"));
  QApplication::setApplicationVersion(QStringLiteral(ZORVANE_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("org.zorvane.Zorvane"));
  if (!commandLine.Check(QApplication::arguments())) return 2;
  zorvane::InstallTranslations(QLocale());
  zorvane::OwnedState state;
  zorvane::QtHost host;
  // The desktop's big rolls draw batch by batch through DrawUniform, as they always have: the
  // pace at which a roll with its trace reaches the trace limit stays what it was.
  zorvane::GeneratorSource random(zorvane::ClockSeed(), zorvane::Reseeding::MixTimeOfDay,
                                  zorvane::DirectDraws::Refused);
  const zorvane::SeamScope seams(host, random);
  int rc = 0;
  {
    const zorvane::SettingsFolder settingsFolder = zorvane::SettingsDirectory();
    zorvane::frmMain window(host, settingsFolder);
    const zorvane::MainWindowService service(host, window);
    zorvane::ConnectDialogs(window, settingsFolder);
    const zorvane::QuitSignals quitSignals([&window] { window.QuitFromOutside(); });
    rc = window.RunUntilClosed(commandLine.ScriptFile());
  }
  return rc;
}
