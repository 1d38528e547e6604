// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The roll log from the main window under Qt's offscreen platform: every roll kept, the Log
// window's list, filters, trace, verdict, roll again, CSV export, Clear and the switch; a log
// that cannot be written costs no roll.
#include "shell/log_window.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/host.h"
#include "script/state.h"
#include "shell/frm_main.h"
#include "shell/qt_host.h"
#include "support/test_random.h"

namespace zorvane {
namespace {

// Drives a real main window by setting its die box and clicking Roll, then reads the widgets of
// the log window. StartMain builds the window on a log path picked by the test, and RollText makes
// one roll; both end in Settle, which pumps the event loop for about 50 ms so that queued work
// lands before the checks. Column reads the list back and ReadCsv the export. A fixture timer
// answers modal message boxes, whose texts the tests then check. Each test gets its own temporary
// directory, so no log carries over.
void Settle() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// RFC 4180, as a spreadsheet reads it: quoted fields may hold commas, quotes and line ends.
std::vector<QStringList> ReadCsv(const QString& text) {
  std::vector<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // Inside quotes a doubled quote must be tried before a closing one: "a""b" yields a"b, while
    // testing for the close first would end the field after a.
    if (quoted) {
      if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
        field += u'"';
        ++i;
      } else if (c == u'"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',') {
      // std::exchange moves the finished field out and leaves an empty one for the next column.
      row.append(std::exchange(field, {}));
    } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      // Only CR LF ends a row; a lone CR or LF outside quotes stays in the field.
      row.append(std::exchange(field, {}));
      rows.push_back(std::exchange(row, {}));
      ++i;
    } else {
      field += c;
    }
  }
  // A row is stored only at its CR LF, so the row count checked by the caller also shows that the
  // last record ends with one.
  return rows;
}

class LogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    SetHost(&host_);
    // The flags are reached through a global accessor, so a value set by an earlier test would
    // carry over.
    RunFlags() = {};
    // Message boxes are answered as they open, their texts kept.
    closer_.setInterval(5);
    // The timer fires within the event loop that a modal box runs, so the code that opened the box
    // gets its answer without a person.
    QObject::connect(&closer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages_.append(box->text());
        box->done(QMessageBox::Ok);
      }
    });
    closer_.start();
  }
  void TearDown() override {
    // The window goes first, while the host it was built with is still set.
    main_.reset();
    SetHost(nullptr);
  }
  frmMain& StartMain(const QString& logPath) {
    main_ = std::make_unique<frmMain>(host_, dir_.path().toStdString());
    main_->SetRollLogPath(logPath.toStdString());
    // Start-up itself makes a roll, so the log path has to be set before it.
    main_->StartUp();
    Settle();
    return *main_;
  }
  void RollText(const QString& dieValue) {
    main_->comboDieValue->setEditText(dieValue);
    main_->btnRoll->click();
    Settle();
  }
  // Reads one column from the top row down, leaving out rows that the filters hide from the list.
  QStringList Column(const LogWindow& log, int column) const {
    QStringList texts;
    for (int i = 0; i < log.lstRolls->topLevelItemCount(); ++i)
      texts.append(log.lstRolls->topLevelItem(i)->text(column));
    return texts;
  }

  QTemporaryDir dir_;
  QtHost host_;
  testing::TestRandom random_;
  std::unique_ptr<frmMain> main_;
  QTimer closer_;
  QStringList messages_;
};

TEST_F(LogWindowTest, RollsAreListedFilteredRolledAgainAndExported) {
  frmMain& w = StartMain(dir_.filePath(QStringLiteral("state/rolls")));
  RollText(QStringLiteral("1d20"));
  RollText(QStringLiteral("=2+3"));
  RollText(QStringLiteral("1d20"));

  // The key goes to the line edit inside the combo box, where the focus would be while typing.
  QKeyEvent ctrlL(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
  QApplication::sendEvent(w.comboDieValue->lineEdit(), &ctrlL);
  LogWindow* log = w.RollLogWindow();
  ASSERT_TRUE(log);
  EXPECT_TRUE(log->isVisible());
  // Four rows from three rolls: the 3d6 at the bottom was rolled at start-up.
  EXPECT_EQ(Column(*log, 1), (QStringList{"1d20", "=2+3", "1d20", "3d6"}));  // newest first
  EXPECT_EQ(Column(*log, 2)[1], "5");
  EXPECT_EQ(Column(*log, 3), (QStringList{"", "yes", "", ""}));
  // The newest is selected: its trace, and both rolls of 1d20 against the odds.
  EXPECT_TRUE(log->txtTrace->toPlainText().startsWith(QStringLiteral("1d20= ")));
  EXPECT_TRUE(log->lblVerdict->text().startsWith(QStringLiteral("2 rolls of 1d20, mean ")))
      << log->lblVerdict->text().toStdString();
  // Only the two rolls of 1d20 count for the chart, not the calculation or the 3d6; the 20 entries
  // match the faces of the die.
  EXPECT_EQ(log->chart->Rolls().rolls, 2u);
  EXPECT_EQ(log->chart->Rolls().one.size(), 20u);

  // While a script runs, the roller makes no rolls to check the odds against: the verdict waits.
  RunFlags().scriptRunning = true;
  // The flag is changed directly, so a reload is needed for the verdict to follow it.
  log->Reload();
  EXPECT_EQ(log->lblVerdict->text(),
            "The odds are held against the rolls once the roll under way ends.");
  RunFlags().scriptRunning = false;
  log->Reload();
  EXPECT_TRUE(log->lblVerdict->text().startsWith(QStringLiteral("2 rolls of 1d20, mean ")));

  // The capital D shows that the filter ignores case.
  log->txtDieValueFilter->setText(QStringLiteral("D20"));
  EXPECT_EQ(Column(*log, 1), (QStringList{"1d20", "1d20"}));
  log->txtDieValueFilter->clear();
  log->txtTextFilter->setText(QStringLiteral("Calc: 2+3"));
  EXPECT_EQ(Column(*log, 1), (QStringList{"=2+3"}));

  // Roll again: the box takes the entry's die value and rolls it; the list shows the new roll.
  log->btnRollAgain->click();
  Settle();
  EXPECT_EQ(w.comboDieValue->currentText(), "=2+3");
  EXPECT_EQ(w.lblResult->text(), "5");
  // The text filter is still set, so only the old and the new =2+3 are listed out of five entries.
  EXPECT_EQ(Column(*log, 1), (QStringList{"=2+3", "=2+3"}));

  const QString csvName = dir_.filePath(QStringLiteral("shown.csv"));
  // Supplies the file name in place of a dialog.
  log->SetExportName([&] { return std::optional<QString>(csvName); });
  log->btnExport->click();
  QFile csv(csvName);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const std::vector<QStringList> rows = ReadCsv(QString::fromUtf8(csv.readAll()));
  // The header and the two filtered rows: the export follows the filters, not the whole log.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (QStringList{"time", "die value", "result", "script", "trace"}));
  for (std::size_t i = 1; i < 3; ++i) {
    ASSERT_EQ(rows[i].size(), 5);
    // The time column is skipped because it varies. The apostrophe before =2+3 keeps a spreadsheet
    // from evaluating the cell as a formula.
    EXPECT_EQ(rows[i].mid(1, 3), (QStringList{"'=2+3", "5", "yes"}));
    // Row 0 is the header, so CSV row i pairs with shown entry i - 1.
    EXPECT_EQ(rows[i][4], log->Shown()[i - 1].trace.c_str());
  }
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('|').toStdString();

  // Clear asks; No keeps the log, Yes empties it.
  QStringList asked;
  bool answer = false;
  // The lambda reads answer by reference, so the same question can be answered No first and Yes
  // later.
  log->SetClearQuestion([&](const QString& q) {
    asked.append(q);
    return answer;
  });
  log->txtTextFilter->clear();
  log->btnClear->click();
  // With the filter cleared, all five are back: the start roll, three typed rolls and the one
  // rolled again.
  EXPECT_EQ(log->lstRolls->topLevelItemCount(), 5);
  answer = true;
  log->btnClear->click();
  EXPECT_EQ(asked.size(), 2);
  EXPECT_EQ(log->lstRolls->topLevelItemCount(), 0);
  EXPECT_EQ(log->lblVerdict->text(), "No rolls in the log.");

  // Switched off, rolls are not kept.
  log->chkKeepLog->setChecked(false);
  EXPECT_FALSE(On(CurrentSettings().RollLog));
  RollText(QStringLiteral("1d6"));
  log->Reload();
  EXPECT_EQ(log->lstRolls->topLevelItemCount(), 0);
  // Clearing removed the file, and the 1d6 rolled with the log off did not create it anew.
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("state/rolls"))));
}

TEST_F(LogWindowTest, TheContextMenuOffersTheLog) {
  frmMain& w = StartMain(dir_.filePath(QStringLiteral("rolls")));
  bool offered = false;
  // Scheduled before the menu is requested, because the request below returns only after the menu
  // has closed. The callback then runs in the menu's own event loop.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions())
      if (action->text().startsWith(QStringLiteral("Roll &Log"))) {
        offered = true;
        action->trigger();
      }
    // Closing the menu ends its loop, also when no entry matched, so the test fails instead of
    // hanging.
    menu->close();
  });
  w.comboDieValue->lineEdit()->customContextMenuRequested(QPoint(2, 2));
  EXPECT_TRUE(offered);
  ASSERT_TRUE(w.RollLogWindow());
  EXPECT_TRUE(w.RollLogWindow()->isVisible());
  EXPECT_EQ(w.RollLogWindow()->lstRolls->topLevelItemCount(), 1);  // the roll at start
}

TEST_F(LogWindowTest, AFullDiskCostsNoRollAndSaysSoOnce) {
  if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
  const QString path = dir_.filePath(QStringLiteral("rolls"));
  // Every write to /dev/full fails with "No space left on device", so the link makes the log path
  // behave like a full disk.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), path));
  frmMain& w = StartMain(path);
  // Fixes the next six-sided die at 4, so the result label can be checked exactly.
  random_.Faces(6, {4});
  RollText(QStringLiteral("1d6"));
  EXPECT_EQ(w.lblResult->text(), "4");
  random_.Faces(6, {2});
  RollText(QStringLiteral("1d6"));
  EXPECT_EQ(w.lblResult->text(), "2");
  // Three rolls met the full disk, counting the one at start-up, yet only one message was shown.
  ASSERT_EQ(messages_.size(), 1) << messages_.join('|').toStdString();
  EXPECT_TRUE(messages_[0].contains(QStringLiteral("No space left on device")))
      << messages_[0].toStdString();
}

}  // namespace
}  // namespace zorvane
