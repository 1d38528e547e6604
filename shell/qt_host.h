// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The host of the desktop program: message boxes with the program's title, the busy pointer,
// yielding to the event loop, the clock, and the script dialogs and output windows. The dice
// come from the random source installed beside it.
#pragma once

#include <cstdint>
#include <functional>

#include <QPointer>

#include "evaluate/host.h"

class QWidget;

namespace zorvane {

class QtHost final : public Host {
 public:
  // Message boxes are centred over this window (may be null).
  void SetMainWindow(QWidget* window) { mainWindow_ = window; }
  // DISPLAY writes through this; unset, DISPLAY shows nothing.
  void SetDisplay(std::function<void(const Text&, const Text&)> display) {
    display_ = std::move(display);
  }

  // Told when a script starts and stops waiting for the person (GET, PICKLIST, PAUSE).
  void SetWaiting(std::function<void(bool)> waiting) { waiting_ = std::move(waiting); }

  void ShowMessage(const Text& text, const Text& title) override;

  // Lets events through at most once per kYieldInterval of the monotonic coarse clock, so that
  // the millions of calls a long roll makes cost a clock read each. While the paused flag is up
  // it waits for events instead of spinning.
  void Yield() override;
  // The next Yield lets events through whatever the clock says.
  void ForceNextYield() { lastYieldMs_ = kNever; }

  double SecondsSinceMidnight() override { return ClockSecondsSinceMidnight(); }

  void ResetBusyPointer() override { SetBusyPointer(false); }
  void SetBusyPointer(bool busy) override;
  bool Busy() const { return busy_; }

  void Display(const Text& result, const Text& log) override;
  // The end of a run closes a pause dialog still open: no dialog outlives its run.
  void RunUnderWay(bool underWay) override;

  // frmGet and frmPick, modal over the active window; frmPause and frmOutput beside it.
  double AskNumber(const Text& prompt, const Text& prefill) override;
  int PickItem(const Text& prompt, const std::vector<Text>& items, int defaultNumber) override;
  void ShowPause() override;
  std::unique_ptr<OutputWindow> OpenOutputWindow(const Text& caption) override;
  // A modal question with Allow and Deny (the default, and the close box), naming the script
  // and the full path.
  bool AllowScriptWrite(const Text& script, const Text& path) override;

  static constexpr std::int64_t kYieldIntervalMs = 5;

 private:
  static constexpr std::int64_t kNever = INT64_MIN / 2;

  QWidget* DialogParent() const;
  // With Stay on Top on, a dialog is brought to the front before it is shown.
  static void BringToFrontWhenOnTop(QWidget* dialog);
  void Waiting(bool waiting) {
    if (waiting_) waiting_(waiting);
  }

  QWidget* mainWindow_ = nullptr;
  QPointer<QWidget> pause_;  // the open pause dialog, if any
  std::function<void(const Text&, const Text&)> display_;
  std::function<void(bool)> waiting_;
  std::int64_t lastYieldMs_ = kNever;
  bool busy_ = false;
};

}  // namespace zorvane
