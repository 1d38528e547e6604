// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/qt_host.h"
#include "engine/state.h"

#include <time.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTextCursor>
#include <QWidget>

#include "desktop_text/qt_text.h"
#include "dialogs/frm_get.h"
#include "dialogs/frm_output.h"
#include "dialogs/frm_pause.h"
#include "dialogs/frm_pick.h"
#include "engine/settings.h"

namespace zorvane {
namespace {

// Milliseconds of the coarse monotonic clock: a read costs a few nanoseconds (no system call),
// its resolution of a few milliseconds is enough for spacing the event passes.
std::int64_t CoarseMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A script's handle on an output window. The user may close the window while the script runs:
// the handle then reads an empty text and ignores what is written.
class QtOutputWindow final : public OutputWindow {
 public:
  explicit QtOutputWindow(frmOutput* window) : window_(window) {
    // The person may edit or clear the box: the text is then read from it again.
    edited_ = QObject::connect(window->txtWindow, &QPlainTextEdit::textChanged, window, [this] {
      if (!writing_) shownValid_ = false;
    });
  }
  ~QtOutputWindow() override {
    QObject::disconnect(edited_);
    Close();
  }

  Text GetText() const override {
    if (!window_) return {};
    return Shown();
  }

  // PRINT: only the piece is added to the box. A CR LF split across two writes is one line
  // end, so a piece that completes one is written with the whole text.
  void AppendText(const Text& piece) override {
    if (!window_ || piece.empty()) return;
    const Text& shown = Shown();
    if (!shown.empty() && shown.back() == u'\r') {
      SetText(shown + piece);
      return;
    }
    QPlainTextEdit* box = window_->txtWindow;
    writing_ = true;
    QTextCursor end(box->document());
    end.movePosition(QTextCursor::End);
    end.insertText(ToDisplayText(piece));
    box->moveCursor(QTextCursor::End);
    writing_ = false;
    shown_ += piece;
  }

  void SetText(const Text& text) override {
    if (!window_) return;
    QPlainTextEdit* box = window_->txtWindow;
    writing_ = true;
    box->setPlainText(ToDisplayText(text));
    box->moveCursor(QTextCursor::End);
    writing_ = false;
    shown_ = text;
    shownValid_ = true;
  }

  void Close() override {
    if (window_) window_->close();
    window_ = nullptr;
  }

  // Closed by the person: hidden at once, deleted later.
  bool StillOpen() const override { return window_ && window_->isVisible(); }

 private:
  // The text as the script sees it; read from the box again after the person changed it.
  const Text& Shown() const {
    if (!shownValid_) {
      QString text = window_->txtWindow->toPlainText();
      text.replace(u'\n', QStringLiteral("\r\n"));
      shown_ = ToText(text);
      shownValid_ = true;
    }
    return shown_;
  }

  QPointer<frmOutput> window_;
  QMetaObject::Connection edited_;
  mutable Text shown_;  // the text as the script sees it (CR LF line ends)
  mutable bool shownValid_ = true;
  bool writing_ = false;
};

}  // namespace

void QtHost::ShowMessage(const Text& text, const Text& title) {
  // A busy pointer over the message box would say that the program is not waiting for the
  // person; it comes back when the box is closed.
  const bool wasBusy = busy_;
  SetBusyPointer(false);
  QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : mainWindow_;
  QMessageBox box(QMessageBox::NoIcon, ToQString(title), ToDisplayText(text), QMessageBox::Ok,
                  parent);
  // A short text ("5" from a script's result) gives a box too narrow for its own title: the
  // box is kept as wide as the title and the title bar's buttons need.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int titleWidth = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle());
    const int width =
        titleWidth + 4 * QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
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

QWidget* QtHost::DialogParent() const {
  QWidget* active = QApplication::activeWindow();
  return active ? active : mainWindow_;
}

void QtHost::BringToFrontWhenOnTop(QWidget* dialog) {
  if (!On(CurrentSettings().OnTop)) return;
  dialog->raise();
  dialog->activateWindow();
}

double QtHost::AskNumber(const Text& prompt, const Text& prefill) {
  frmGet dialog(DialogParent());
  BringToFrontWhenOnTop(&dialog);
  dialog.SetQuestion(prompt, prefill);
  Waiting(true);
  dialog.exec();
  Waiting(false);
  return dialog.NumberResult();
}

int QtHost::PickItem(const Text& prompt, const std::vector<Text>& items, int defaultNumber) {
  frmPick dialog(DialogParent());
  BringToFrontWhenOnTop(&dialog);
  dialog.SetChoices(prompt, items, defaultNumber);
  Waiting(true);
  dialog.exec();
  Waiting(false);
  return dialog.PickResult();
}

void QtHost::ShowPause() {
  // Beside the main window, not over an output window that the person may close meanwhile.
  auto* dialog = new frmPause(mainWindow_);
  pause_ = dialog;
  Waiting(true);
  QObject::connect(dialog, &QDialog::finished, dialog, [this] { Waiting(false); });
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

std::unique_ptr<OutputWindow> QtHost::OpenOutputWindow(const Text& caption) {
  auto* window = new frmOutput(mainWindow_);
  window->setWindowTitle(ToQString(caption));
  window->show();
  return std::make_unique<QtOutputWindow>(window);
}

bool QtHost::AllowScriptWrite(const Text& script, const Text& path) {
  const bool wasBusy = busy_;
  SetBusyPointer(false);
  QMessageBox box(QMessageBox::Warning, ToQString(kProgramTitle),
                  ToQString(ScriptWriteQuestion(script, path)), QMessageBox::NoButton,
                  DialogParent());
  // The host is no QObject: its texts are translated in a context of their own name.
  box.setInformativeText(QCoreApplication::translate(
      "zorvane::QtHost",
      "A script writes in its own folder without asking. Allow lets it write this one file "
      "until the script ends."));
  QPushButton* allow = box.addButton(QCoreApplication::translate("zorvane::QtHost", "Allow"),
                                     QMessageBox::AcceptRole);
  QPushButton* deny = box.addButton(QCoreApplication::translate("zorvane::QtHost", "Deny"),
                                    QMessageBox::RejectRole);
  box.setDefaultButton(deny);
  box.setEscapeButton(deny);
  BringToFrontWhenOnTop(&box);
  box.exec();
  SetBusyPointer(wasBusy);
  return box.clickedButton() == allow;
}

void QtHost::RunUnderWay(bool underWay) {
  if (!underWay && pause_) pause_->close();
}

void QtHost::Display(const Text& result, const Text& log) {
  if (display_) display_(result, log);
}

}  // namespace zorvane
