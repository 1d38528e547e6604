#include "shell/qt_host.h"

#include <time.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMessageBox>
#include <QWidget>

#include "shell/qt_text.h"

namespace zorvane {
namespace {

// Milliseconds of the coarse monotonic clock: a read costs a few nanoseconds (no system call),
// its resolution of a few milliseconds is enough for spacing the event passes.
std::int64_t CoarseMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::uint64_t TimeSeed() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull +
         static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace

QtHost::QtHost() : generator_(TimeSeed()) {}

void QtHost::ShowMessage(const Text& text, const Text& title) {
  // A busy pointer over the message box would say that the program is not waiting for the
  // person; it comes back when the box is closed.
  const bool wasBusy = busy_;
  SetBusyPointer(false);
  QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : mainWindow_;
  QMessageBox box(QMessageBox::NoIcon, ToQString(title), ToDisplayText(text), QMessageBox::Ok,
                  parent);
  box.exec();
  SetBusyPointer(wasBusy);
}

void QtHost::Yield() {
  if (RunFlags().paused) {
    // The runner waits on the paused flag in a loop of Yield calls: sleep in the event loop.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    lastYieldMs_ = CoarseMilliseconds();
    return;
  }
  const std::int64_t now = CoarseMilliseconds();
  if (now - lastYieldMs_ < kYieldIntervalMs) return;
  lastYieldMs_ = now;
  QCoreApplication::processEvents();
}

void QtHost::SetBusyPointer(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void QtHost::Display(const Text& result, const Text& log) {
  if (display_) display_(result, log);
}

}  // namespace zorvane
