// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// frmMain: the program's main window. The die value box, Roll and the result; with See All on,
// the long results box and the script pane with its file actions.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "engine/settings.h"
#include "script/roll_request.h"
#include "settings/settings_file.h"
#include "shell/main_layout.h"
#include "shell/prompts.h"
#include "shell/result_label.h"
#include "shell/script_editor.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zorvane {

class Host;
class QtHost;
class OddsWindow;
class LogWindow;
namespace rolllog {
class RollLog;
}
class ScriptWorkbench;

class frmMain final : public QWidget, public RollWindow {
  Q_OBJECT

 public:
  // `settingsDirectory` holds zorvane.ini, zorvane.def and zorvane.dat (a string converts to a
  // folder without a fallback). `prompts` answers the script pane's questions and file dialogs;
  // null means message boxes and file dialogs. `host` shows the window's own message boxes.
  frmMain(Host& host, SettingsFolder settingsDirectory,
          std::unique_ptr<ShellPrompts> prompts = nullptr);
  ~frmMain() override;

  // The start-up sequence: settings, placement, die value list, fonts; shows the window and
  // ends with one roll of the die value box's text.
  void StartUp();
  // The start-up sequence, then `scriptFile` (when not empty) opened in the editor, then the
  // event loop until the window has closed; the program's exit status. A window closed during
  // the start-up roll ends it at once.
  int RunUntilClosed(const QString& scriptFile = QString());
  // A quit from outside the window (SIGTERM, SIGHUP): closed as by the close box, without
  // asking about a modified script, since no one may be there to answer.
  void QuitFromOutside();

  // RollWindow
  const Text& DieValueText() override;
  void SetDieValueText(const Text& text) override;
  void AddDieValue(const Text& dieValue) override;
  Text ScriptEditorText() override;
  void ShowOutcome(const RollOutcome& outcome) override;

  // The result label and the long results box (CR LF line ends).
  void SetResultCaption(const Text& caption);
  void SetResultsText(const Text& text);

  // DISPLAY: the result label and the long results box show these texts at once.
  void Display(const Text& result, const Text& log);
  // While a script waits for the person in a dialog, the result label says so; afterwards it
  // shows again what it showed before.
  void ShowWaiting(bool waiting);
  // A message box with the program's title, through the host.
  void ShowMessage(const Text& text);

  // The script pane's actions.
  void NewScript();
  void LoadScript();
  // Loads the script at PATH into the editor, as Load does once a file is chosen, and shows the
  // script pane. False, after the error box, when it cannot be read; the editor is kept then.
  bool OpenScript(const QString& path);
  // Returns false after a cancel or a failed write; nothing in memory changes then.
  bool SaveScriptAs();
  // The name of the script in the editor as the user chose it (case kept; without its
  // directory when that is the working directory); empty when the editor holds none.
  const QString& ScriptFileName() const { return scriptFileName_; }
  bool ScriptModified() const { return scriptModified_; }

  // The See All box's click: the window takes the See All or the compact size.
  void SetSeeAll(bool on);
  const MainLayout& Layout() const { return layout_; }
  // Twips per pixel of this window's screen, across and down.
  double TwipsPerPixelX() const;
  double TwipsPerPixelY() const;

  // The later dialogs plug in here. Unset, Prefs is disabled and the About box is a message.
  void SetPreferencesDialog(std::function<void(QWidget*)> open);
  void SetAboutBox(std::function<void(QWidget*)> open) { aboutBox_ = std::move(open); }
  void ShowAbout();
  // Copies the window's placement, state and splitter into the settings, for SaveSettings.
  void StorePlacement();
  // The Odds window for the die value box's text (F3, or the box's context menu).
  void ShowOdds();
  // The Log window (Ctrl+L, or the box's context menu).
  void ShowLog();
  // The roll log this window appends to; the user's own unless a test sets another.
  void SetRollLogPath(std::string path) { rollLogPath_ = std::move(path); }
  LogWindow* RollLogWindow() const { return logWindow_; }
  // Runs the editor's script under the workbench (F5; F10 stops at its first line).
  void RunScriptInWorkbench(bool step);
  // The workbench, made on first use.
  ScriptWorkbench& Workbench();

  // The controls, under the names the rest of the system uses.
  QLabel* lblResultCaption;
  ResultLabel* lblResult;
  QLabel* lblDieValueCaption;
  QComboBox* comboDieValue;
  QPushButton* btnRoll;
  QPushButton* btnExit;
  QCheckBox* chkResults;
  QPushButton* btnPrefs;
  QLabel* Image1;
  QLabel* Label1;
  QPlainTextEdit* txtEachResult;
  QLabel* lblScript;
  QPushButton* btnNewScript;
  ScriptEditor* txtScript;
  QPushButton* btnLoadScript;
  QPushButton* btnSaveScript;
  QFrame* lneSplit;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CreateControls();
  void Roll();
  bool RollUnderWay() const;   // a roll, a script run, or the events handled right after
  void RollFromDieValueBox();  // Enter in the die value box
  bool HandleKeyPress(QObject* watched, QKeyEvent* key);
  // Marks a mouse release or an Enter in the box's open list: the activated that follows is a
  // pick made by the person.
  void NotePopupPick(QObject* watched, QEvent* event);
  void DieValuePicked();
  void EditorClicked();
  void EditorFocused();

  void ClearScript();
  // Asks whether to save a modified script first (Yes saves it). False after Cancel: the
  // action that asked is not carried out.
  bool OfferToSaveModified(const QString& question);
  bool LoadChosenScript(const QString& chosen);  // an absolute path
  bool LoadScriptFile();
  bool SaveScriptFile(const QString& name);
  void SetScriptModified(bool modified);
  void SetScriptCaption();
  // The script pane's file name changed: its caption, and where the script may write.
  void ScriptFileChanged();

  // Stores the placement and writes the settings files; a failure is shown (or, in a quit from
  // outside, written to standard error).
  void SaveSettingsNow();

  void ApplyFonts();
  void RunResize();
  void ApplyLayout();
  void UpdateSizeLimits();
  QSize FrameExtra() const;  // outer size minus client size, in pixels; 0 before the frame exists
  int TwipsToPxX(double twips) const;
  int TwipsToPxY(double twips) const;
  QSize ClientSizeFor(OuterSize outer) const;
  bool PlacementFits(const WindowPlacement& placement) const;  // within one screen
  void ApplyPlacement();
  void ApplyDesignSize();                                 // the See All or the compact size
  WindowPlacement PlacementOf(const QRect& outer) const;  // pixels to twips
  bool InNormalState() const;                             // shown, neither minimised nor maximised
  void NoteNormalPlacement();

  std::array<QWidget*, kLayoutControlCount> controls_{};  // by LayoutControl
  Host& host_;
  SettingsFolder settingsDirectory_;
  std::unique_ptr<ShellPrompts> prompts_;
  std::function<void(QWidget*)> preferencesDialog_;
  std::function<void(QWidget*)> aboutBox_;
  MainLayout layout_;
  Text resultCaption_;
  Text resultDieValue_;  // the die value whose roll gave resultCaption_
  QString shownBeforeWaiting_;
  QString
      cutDieValue_;  // the die value box's text when the person was last told of a cut  // the result label's text when a script began to wait
  Text dieValueText_;  // what DieValueText last read from the box
  QString scriptFileName_;
  bool scriptModified_ = false;
  bool startingUp_ = false;
  bool resizing_ = false;
  QSize layoutFrame_;      // FrameExtra() when the layout last ran
  OuterSize outer_{0, 0};  // twips: the outer size the layout last gave the window
  bool laidOut_ = false;
  // Twips, outer: where the window goes when a maximised window is restored.
  std::optional<WindowPlacement> normalPlacement_;
  bool draggingSplitter_ = false;
  bool closed_ = false;  // the close was accepted
  bool quitFromOutside_ = false;
  OddsWindow* oddsWindow_ = nullptr;
  LogWindow* logWindow_ = nullptr;
  std::string rollLogPath_;
  std::unique_ptr<rolllog::RollLog> rollLog_;  // made at the first roll kept
  Text lastResults_;            // the long results of the last roll, for the roll log
  bool rollLogFailed_ = false;  // the one message about a log that cannot be written was shown
  void LogRoll();
  ScriptWorkbench* workbench_ = nullptr;
  bool stepRequested_ = false;  // the next run stops at its first statement line
  bool popupPick_ = false;
  bool rolling_ = false;
  bool rollPressRefused_ = false;
};

// While it lives, the desktop host serves `window` as the main window: message boxes and
// dialogs open over it, and DISPLAY writes into it.
class MainWindowService {
 public:
  MainWindowService(QtHost& host, frmMain& window);
  ~MainWindowService();
  MainWindowService(const MainWindowService&) = delete;
  MainWindowService& operator=(const MainWindowService&) = delete;

 private:
  QtHost& host_;
};

}  // namespace zorvane
