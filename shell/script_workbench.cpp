// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/script_workbench.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop_text/qt_text.h"
#include "evaluate/number.h"
#include "evaluate/state.h"
#include "shell/script_editor.h"

namespace zorvane {
namespace {

// How long one wait for events lasts while paused, in milliseconds: the wait also ends at
// once when an event comes; this only bounds how late a break raised without an event is seen.
constexpr int kPausedWaitMs = 50;

}  // namespace

// The editor is held by reference and must outlive the workbench. Qt::Tool makes this a window of
// its own although it has a parent.
ScriptWorkbench::ScriptWorkbench(ScriptEditor& editor, QWidget* parent)
    : QWidget(parent, Qt::Tool), editor_(editor) {
  setObjectName(QStringLiteral("scriptWorkbench"));
  setWindowTitle(tr("Script Workbench"));
  lblWhere = new QLabel(this);
  lblWhere->setObjectName(QStringLiteral("lblWhere"));
  btnRun = new QPushButton(tr("&Run"), this);
  btnStep = new QPushButton(tr("S&tep"), this);
  btnContinue = new QPushButton(tr("&Continue"), this);
  btnStop = new QPushButton(tr("St&op"), this);
  btnRun->setToolTip(tr("Run the script in the editor (F5)"));
  btnStep->setToolTip(tr("Run one line and stop at the next (F10)"));
  btnContinue->setToolTip(tr("Run on to the next breakpoint (F5)"));
  btnStop->setToolTip(tr("End the run (Esc, Shift+F5)"));
  btnRun->setObjectName(QStringLiteral("btnRun"));
  btnStep->setObjectName(QStringLiteral("btnStep"));
  btnContinue->setObjectName(QStringLiteral("btnContinue"));
  btnStop->setObjectName(QStringLiteral("btnStop"));
  treeWatch = new QTreeWidget(this);
  treeWatch->setObjectName(QStringLiteral("treeWatch"));
  treeWatch->setColumnCount(2);
  treeWatch->setHeaderLabels({tr("Name"), tr("Value")});
  treeWatch->setSelectionMode(QAbstractItemView::ExtendedSelection);
  treeWatch->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  treeWatch->setAccessibleName(tr("Variables and lists"));
  // The view's own Copy takes only the current cell; the workbench copies "name = value" rows.
  treeWatch->installEventFilter(this);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {btnRun, btnStep, btnContinue, btnStop}) {
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  auto* column = new QVBoxLayout(this);
  column->addWidget(lblWhere);
  column->addLayout(buttons);
  column->addWidget(treeWatch);
  resize(340, 280);

  // The button only asks for a run; running_ changes when StartRun is called.
  connect(btnRun, &QPushButton::clicked, this, [this] { Q_EMIT RunRequested(false); });
  connect(btnStep, &QPushButton::clicked, this, &ScriptWorkbench::Step);
  connect(btnContinue, &QPushButton::clicked, this, &ScriptWorkbench::Continue);
  connect(btnStop, &QPushButton::clicked, this, &ScriptWorkbench::Stop);
  SetButtons();
}

// With `step` set, the first BeforeLine call pauses. A stop left over from the previous run must
// be cleared here, or the new one would end before its first line.
void ScriptWorkbench::StartRun(bool step) {
  running_ = true;
  stepping_ = step;
  stopRequested_ = false;
  treeWatch->clear();
  lblWhere->setText(tr("Running..."));
  SetButtons();
}

void ScriptWorkbench::EndRun() {
  running_ = false;
  stepping_ = false;
  paused_ = false;
  pausedLine_ = 0;
  editor_.MarkCurrentLine(0);
  lblWhere->setText(tr("Not running"));
  SetButtons();
}

// Clearing paused_ releases the wait loop in BeforeLine, and stepping_ makes the next call pause
// again. While a run is going on unpaused, this does nothing.
void ScriptWorkbench::Step() {
  if (paused_) {
    stepping_ = true;
    paused_ = false;
  } else if (!running_) {
    Q_EMIT RunRequested(true);
  }
}

void ScriptWorkbench::Continue() {
  if (paused_) {
    stepping_ = false;
    paused_ = false;
  } else if (!running_) {
    Q_EMIT RunRequested(false);
  }
}

// Nothing is cut short here: the flag makes BeforeLine return false, either from the wait that
// clearing paused_ ends or at the next line.
void ScriptWorkbench::Stop() {
  if (!running_) return;
  stopRequested_ = true;
  paused_ = false;
}

// Called before a line runs; false tells the caller to end the run. A pause holds the caller
// inside this function while events are still handled, so the buttons and keys can change paused_
// and stopRequested_ from within the loop. Those handlers must not assume that the run has
// returned.
bool ScriptWorkbench::BeforeLine(std::int32_t line, const VariableTables& tables) {
  if (stopRequested_) return false;
  // The editor's text was split when the run began; lines past it (the blank one the split
  // adds at the end) have nothing to show.
  if (line > editor_.blockCount()) return true;
  // Breakpoints are looked up at each line, so one set or cleared during the run takes effect from
  // the next line on.
  if (!stepping_ && !editor_.HasBreakpoint(line)) return true;

  paused_ = true;
  pausedLine_ = line;
  editor_.MarkCurrentLine(line);
  lblWhere->setText(tr("Paused at line %1").arg(line));
  FillWatch(tables);
  SetButtons();
  Q_EMIT PausedAt(line);
  if (!isVisible()) show();
  raise();
  ScriptFlags& flags = RunFlags();
  while (paused_ && !flags.breakFlag) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, kPausedWaitMs);
  }
  // The loop may also have ended on the break flag, with paused_ still true.
  paused_ = false;
  pausedLine_ = 0;
  editor_.MarkCurrentLine(0);
  lblWhere->setText(tr("Running..."));
  SetButtons();
  Q_EMIT PausedAt(0);
  // Esc in the main window raises the break flag: it ends a paused run even under BREAKOFF.
  if (flags.breakFlag) stopRequested_ = true;
  // stopRequested_ stays set until the next StartRun, so any later call in this run returns false
  // as well.
  return !stopRequested_;
}

// Rebuilds the tree at each pause. Clearing it deletes the items, so the names of the open lists
// are collected first and those lists opened again; StartRun also empties the tree, so this does
// not carry over to a new run.
void ScriptWorkbench::FillWatch(const VariableTables& tables) {
  QSet<QString> expanded;
  for (int i = 0; i < treeWatch->topLevelItemCount(); ++i) {
    if (treeWatch->topLevelItem(i)->isExpanded())
      expanded.insert(treeWatch->topLevelItem(i)->text(0));
  }
  treeWatch->clear();
  // Names and values are parallel arrays: entry i of one belongs to entry i of the other.
  for (std::size_t i = 0; i < tables.VarNames.size(); ++i) {
    new QTreeWidgetItem(treeWatch,
                        {ToQString(tables.VarNames[i]), ToQString(NumberText(tables.TmpVal[i]))});
  }
  for (std::size_t i = 0; i < tables.ListNames.size(); ++i) {
    // A list whose joined text is "" (one empty item) shows no items.
    const ItemList& pieces = tables.ListItems[i];
    QStringList items;
    // So {""} counts as 0 items, while {"", ""} counts as 2.
    if (!(pieces.size() == 1 && pieces[0].empty())) {
      for (const Text& piece : pieces) items << ToQString(piece);
    }
    const QString name = ToQString(tables.ListNames[i]);
    auto* list = new QTreeWidgetItem(
        treeWatch, {name, tr("%n item(s)", nullptr, static_cast<int>(items.size()))});
    for (qsizetype n = 0; n < items.size(); ++n) {
      // Items are numbered from 1: a list L with two items gets the rows L(1) and L(2).
      new QTreeWidgetItem(list, {QStringLiteral("%1(%2)").arg(name).arg(n + 1), items[n]});
    }
    list->setExpanded(expanded.contains(name));
  }
}

void ScriptWorkbench::CopyWatch() {
  QStringList lines;
  for (QTreeWidgetItem* item : treeWatch->selectedItems()) {
    lines << item->text(0) + QStringLiteral(" = ") + item->text(1);
  }
  QGuiApplication::clipboard()->setText(lines.join(u'\n'));
}

// Idle allows Run and Step; running allows Stop; paused allows Step, Continue and Stop. Step,
// Continue and Stop leave the buttons alone, since BeforeLine or EndRun sets them once the state
// has settled.
void ScriptWorkbench::SetButtons() {
  btnRun->setEnabled(!running_);
  btnStep->setEnabled(paused_ || !running_);
  btnContinue->setEnabled(paused_);
  btnStop->setEnabled(running_);
}

void ScriptWorkbench::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // Shift+F5 has to be tested before plain F5, whose branch does not look at Shift. During a run
  // these keys stop it; when idle they hide the window.
  if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_F5 && shift)) {
    if (running_) {
      Stop();
    } else {
      hide();
    }
  } else if (event->key() == Qt::Key_F5) {
    Continue();
  } else if (event->key() == Qt::Key_F10) {
    Step();
  } else {
    QWidget::keyPressEvent(event);
  }
}

bool ScriptWorkbench::eventFilter(QObject* watched, QEvent* event) {
  if (watched == treeWatch &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
      // Accepting the ShortcutOverride makes Qt send the keys here as an ordinary KeyPress instead
      // of firing a shortcut. That KeyPress does the copying and is then swallowed, so the tree's
      // own copy does not replace the clipboard.
      if (event->type() == QEvent::KeyPress) CopyWatch();
      event->accept();
      return event->type() == QEvent::KeyPress;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ScriptWorkbench::closeEvent(QCloseEvent* event) {
  // Closing the workbench while a run waits in it lets the run go on to its end.
  if (paused_) Continue();
  // Otherwise a stepped run closed between two lines would show the window again at the next one.
  // A breakpoint still does.
  stepping_ = false;
  QWidget::closeEvent(event);
}

}  // namespace zorvane
