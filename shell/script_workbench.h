// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The script workbench: stops a script run at the editor's breakpoints or line by line, and
// shows the run's variables and lists while it waits. It waits as a PAUSE does, with the
// windows usable; Esc or Stop ends the run with "<break>".
#pragma once

#include <cstdint>

#include <QWidget>

#include "script/line_watch.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace zorvane {

class ScriptEditor;

class ScriptWorkbench final : public QWidget, public LineWatch {
  Q_OBJECT

 public:
  ScriptWorkbench(ScriptEditor& editor, QWidget* parent);

  // Before a run that this watch sees: `step` stops at its first statement line, otherwise
  // only breakpoints stop it.
  void StartRun(bool step);
  // After the run: nothing is marked, the buttons rest.
  void EndRun();
  bool Paused() const { return paused_; }
  std::int32_t PausedLine() const { return pausedLine_; }

  // While paused: run the line and stop at the next one; run on to the next breakpoint; end
  // the run.
  void Step();
  void Continue();
  void Stop();

  bool BeforeLine(std::int32_t line, const VariableTables& tables) override;

  QLabel* lblWhere;
  QPushButton* btnRun;
  QPushButton* btnStep;
  QPushButton* btnContinue;
  QPushButton* btnStop;
  QTreeWidget* treeWatch;

 Q_SIGNALS:
  // Run (or Step with no run under way) asks the main window to run the editor's script.
  void RunRequested(bool step);
  // A run waits at `line`; 0 when it goes on.
  void PausedAt(int line);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FillWatch(const VariableTables& tables);
  void CopyWatch();
  void SetButtons();

  ScriptEditor& editor_;
  bool running_ = false;
  bool stepping_ = false;
  bool paused_ = false;
  bool stopRequested_ = false;
  std::int32_t pausedLine_ = 0;
};

}  // namespace zorvane
