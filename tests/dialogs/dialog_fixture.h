// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Helpers for driving the dialogs under Qt's offscreen platform: answering dialogs as they
// appear, and a font dialog that answers from a queue.
#pragma once

#include <deque>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>

#include "dialogs/dialog_base.h"

namespace zorvane::testing {

// Hands each dialog that appears (a script dialog, a message box, a preferences dialog ...)
// to the next answer, in order. A dialog with no answer left is closed by its close box.
class DialogAnswerer {
 public:
  using Answer = std::function<void(QDialog&)>;

  // Dialogs already showing are left alone.
  DialogAnswerer() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible()) widget->setProperty("answered", true);
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }

  void Then(Answer answer) { answers_.push_back(std::move(answer)); }
  int Answered() const { return answered_; }
  QStringList Titles() const { return titles_; }

 private:
  void Look() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool()) continue;
      dialog->setProperty("answered", true);
      ++answered_;
      titles_.append(dialog->windowTitle());
      if (answers_.empty()) {
        dialog->close();
        continue;
      }
      Answer answer = std::move(answers_.front());
      answers_.pop_front();
      answer(*dialog);
    }
  }

  QTimer timer_;
  std::deque<Answer> answers_;
  int answered_ = 0;
  QStringList titles_;
};

// Answers the font dialog from a queue; an empty queue cancels.
class QueuedFontChooser final : public FontChooser {
 public:
  QueuedFontChooser() { SetFontChooser(this); }
  ~QueuedFontChooser() override { SetFontChooser(nullptr); }
  Answer Choose(const QFont& current, QWidget*) override {
    presets.push_back(current);
    if (answers.empty()) return {Answer::Outcome::Cancelled, current, {}};
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<Answer> answers;
  std::vector<QFont> presets;
};

// A double click on the entry in `row`, as the mouse gives it.
inline void DoubleClickRow(QListWidget* list, int row) {
  const QPoint at = list->visualItemRect(list->item(row)).center();
  QWidget* viewport = list->viewport();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, viewport->mapToGlobal(at),
                      type == QEvent::MouseButtonRelease ? Qt::LeftButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
}

inline QFont Font(const QString& family, double points, bool bold = false, bool italic = false) {
  QFont f(family);
  f.setPointSizeF(points);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

}  // namespace zorvane::testing
