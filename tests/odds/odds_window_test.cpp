// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The Odds window under Qt's offscreen platform: opened from the main window for the die value
// box's text, its bars, the mark of the last result, and requests that a newer one or closing
// the window cancels.
#include "shell/odds_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "desktop_text/qt_text.h"
#include "evaluate/host.h"
#include "evaluate/number.h"
#include "script/state.h"
#include "shell/frm_main.h"
#include "shell/qt_host.h"
#include "support/test_random.h"

namespace zorvane {
namespace {

// Waits for `done`; the bound only ends a test that would otherwise hang, far beyond what the
// slowest machine takes.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 120000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < milliseconds)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

void Idle(int milliseconds) {
  WaitFor([] { return false; }, milliseconds);
}

bool Computed(const OddsWindow& w) {
  return w.lblMethod->text().startsWith(QStringLiteral("exact")) ||
         w.lblMethod->text().startsWith(QStringLiteral("estimated"));
}

class OddsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    SetHost(&host_);
    RunFlags() = {};
  }
  void TearDown() override {
    main_.reset();
    SetHost(nullptr);
  }

  frmMain& StartMain() {
    main_ = std::make_unique<frmMain>(host_, dir_.path().toStdString());
    main_->StartUp();
    return *main_;
  }
  OddsWindow* OddsOf(frmMain& w) {
    return static_cast<OddsWindow*>(w.findChild<QWidget*>(QStringLiteral("frmOdds")));
  }

  QTemporaryDir dir_;
  QtHost host_;
  testing::TestRandom random_;  // the dice: chosen faces, then a seeded generator's
  std::unique_ptr<frmMain> main_;
};

TEST_F(OddsWindowTest, F3AndTheContextMenuOpenItForTheDieValueBoxsText) {
  frmMain& w = StartMain();
  w.comboDieValue->setEditText(QStringLiteral("2d6"));
  QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
  QApplication::sendEvent(w.comboDieValue->lineEdit(), &f3);
  OddsWindow* odds = OddsOf(w);
  ASSERT_TRUE(odds);
  EXPECT_TRUE(odds->isVisible());
  EXPECT_EQ(odds->lblDieValue->text(), "2d6");
  ASSERT_TRUE(WaitFor([&] { return Computed(*odds); }));
  EXPECT_EQ(odds->chart->Outcomes().values.front(), 2);
  EXPECT_EQ(odds->chart->Outcomes().values.back(), 12);
  odds->close();

  w.comboDieValue->setEditText(QStringLiteral("@best(1,2d4)"));
  bool offered = false;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions())
      if (action->text().startsWith(QStringLiteral("&Odds"))) {
        offered = true;
        action->trigger();
      }
    menu->close();
  });
  w.comboDieValue->lineEdit()->customContextMenuRequested(QPoint(2, 2));
  EXPECT_TRUE(offered);
  EXPECT_TRUE(odds->isVisible());
  EXPECT_EQ(odds->lblDieValue->text(), "@best(1,2d4)");
  ASSERT_TRUE(WaitFor([&] { return Computed(*odds); }));
  EXPECT_EQ(odds->chart->Outcomes().values, (std::vector<double>{1, 2, 3, 4}));
}

// The bars are the probabilities of exactly, at least or at most each value; the summary
// gives 2d6's mean and deviation.
TEST_F(OddsWindowTest, BarsFollowTheViewAndTheSummaryGivesMeanAndDeviation) {
  OddsWindow w(nullptr);
  w.ShowOdds(u"2d6", Text(), Text());
  ASSERT_TRUE(WaitFor([&] { return Computed(w); }));
  const std::vector<double> exactly = w.chart->Bars();
  ASSERT_EQ(exactly.size(), 11u);
  for (int sum = 2; sum <= 12; ++sum)
    EXPECT_NEAR(exactly[static_cast<std::size_t>(sum - 2)], (6 - std::abs(sum - 7)) / 36.0, 1e-6)
        << sum;
  w.optAtLeast->setChecked(true);
  const std::vector<double> atLeast = w.chart->Bars();
  w.optAtMost->setChecked(true);
  const std::vector<double> atMost = w.chart->Bars();
  double below = 0;
  for (std::size_t i = 0; i < exactly.size(); ++i) {
    EXPECT_NEAR(atMost[i], below + exactly[i], 1e-12);
    EXPECT_NEAR(atLeast[i], 1 - below, 1e-9);
    below += exactly[i];
  }
  w.optExactly->setChecked(true);
  EXPECT_EQ(w.chart->Bars(), exactly);
  EXPECT_EQ(w.lblSummary->text(),
            QStringLiteral("mean 7, standard deviation %1, minimum 2, maximum 12")
                .arg(std::sqrt(35.0 / 6), 0, 'g', 6));
  EXPECT_FALSE(w.chart->MarkedBar());
  // An end the odds cannot tell (an explosion's greatest value) is named as the highest listed.
  w.ShowOdds(u"@swwild(3d4)", Text(), Text());
  ASSERT_TRUE(WaitFor([&] { return Computed(w) && w.lblSummary->text().contains("listed"); }));
  EXPECT_TRUE(w.lblSummary->text().endsWith(
      QStringLiteral(", minimum 1, highest listed %1")
          .arg(ToQString(NumberText(w.chart->Outcomes().values.back())))))
      << w.lblSummary->text().toStdString();
}

// Rolls that give no number are no bar: the window gives their share as the table does, exact
// or estimated, and the bars hold the rest.
TEST_F(OddsWindowTest, TheShareOfRollsThatFailIsShown) {
  OddsWindow w(nullptr);
  w.ShowOdds(u"10/(1d6-1)", Text(), Text());
  ASSERT_TRUE(WaitFor([&] { return Computed(w); }));
  const QString method = w.lblMethod->text();
  const QRegularExpression exact(
      QStringLiteral("^exact; rolls that give no number \\(.+\\): 16\\.6666667%, not in the "
                     "probabilities above$"));
  EXPECT_TRUE(exact.match(method).hasMatch()) << method.toStdString();
  double mass = 0;
  for (const double bar : w.chart->Bars()) mass += bar;
  EXPECT_NEAR(mass, 5.0 / 6, 1e-12);
  const std::vector<double>& values = w.chart->Outcomes().values;  // 10 / 3 as the roll writes it
  ASSERT_EQ(values.size(), 5u);
  EXPECT_NEAR(values[2], 10.0 / 3, 1e-13);

  w.estimateLimits.rolls = 4000;
  w.estimateLimits.halfWidth = 1;
  w.estimateLimits.time = std::chrono::hours(24);
  w.ShowOdds(u"<current script>", u"result = 10/(1d6-1)", Text());
  ASSERT_TRUE(WaitFor([&] { return Computed(w); }));
  const QRegularExpression estimated(QStringLiteral(
      "^estimated from 4000 rolls .*; ([1-9][0-9]*) rolls gave no number \\(([0-9.]+)%, not in "
      "the probabilities above\\)"));
  const QRegularExpressionMatch m = estimated.match(w.lblMethod->text());
  ASSERT_TRUE(m.hasMatch()) << w.lblMethod->text().toStdString();
  EXPECT_NEAR(m.captured(2).toDouble(), m.captured(1).toDouble() / 40, 1e-6);
  // A sixth of 4000 rolls, far beyond chance from it.
  EXPECT_NEAR(m.captured(1).toDouble(), 4000.0 / 6, 150);

  w.ShowOdds(u"2d6", Text(), Text());
  ASSERT_TRUE(WaitFor([&] { return Computed(w); }));
  EXPECT_EQ(w.lblMethod->text(), "exact");
}

// A screen reader reads the chart's bars as its description; Esc closes the window.
TEST_F(OddsWindowTest, TheChartReadsItsBarsAndEscClosesTheWindow) {
  OddsWindow w(nullptr);
  w.show();
  w.ShowOdds(u"1d4", Text(), Text());
  ASSERT_TRUE(WaitFor([&] { return Computed(w); }));
  EXPECT_EQ(w.chart->accessibleName(), "Odds chart");
  EXPECT_EQ(w.chart->accessibleDescription(), "1: 25.00%, 2: 25.00%, 3: 25.00%, 4: 25.00%");
  w.optAtLeast->setChecked(true);
  EXPECT_EQ(w.chart->accessibleDescription(), "1: 100.00%, 2: 75.00%, 3: 50.00%, 4: 25.00%");
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(w.optAtLeast, &esc);
  EXPECT_FALSE(w.isVisible());
}

TEST_F(OddsWindowTest, TheLastRolledResultIsMarked) {
  frmMain& w = StartMain();
  w.comboDieValue->setEditText(QStringLiteral("2d6"));
  random_.Faces(6, {3, 4});
  w.btnRoll->click();
  ASSERT_EQ(w.lblResult->text(), "7");
  QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
  QApplication::sendEvent(w.comboDieValue->lineEdit(), &f3);
  OddsWindow* odds = OddsOf(w);
  ASSERT_TRUE(odds);
  ASSERT_TRUE(WaitFor([&] { return Computed(*odds); }));
  auto markedValue = [&]() -> std::optional<double> {
    const std::optional<std::size_t> bar = odds->chart->MarkedBar();
    if (!bar) return std::nullopt;
    return odds->chart->Outcomes().values[*bar];
  };
  EXPECT_EQ(markedValue(), 7);
  EXPECT_TRUE(odds->lblMethod->text().contains(QStringLiteral("the last result, 7, is marked")));
  // Rolled again with the window open, the mark moves to the new result.
  random_.Faces(6, {6, 6});
  w.btnRoll->click();
  ASSERT_EQ(w.lblResult->text(), "12");
  EXPECT_EQ(markedValue(), 12);
  // A result that is no outcome marks nothing.
  odds->ShowOdds(u"2d6", Text(), u"<calc error>");
  ASSERT_TRUE(WaitFor([&] { return Computed(*odds); }));
  EXPECT_FALSE(markedValue());
  EXPECT_FALSE(odds->lblMethod->text().contains(QStringLiteral("marked")));
  // The last result belongs to the die value rolled: the odds of another one mark nothing,
  // even where that result is one of its outcomes.
  w.comboDieValue->setEditText(QStringLiteral("1d20"));
  QApplication::sendEvent(w.comboDieValue->lineEdit(), &f3);
  ASSERT_TRUE(WaitFor([&] { return Computed(*odds) && odds->lblDieValue->text() == "1d20"; }));
  EXPECT_FALSE(markedValue());
  w.comboDieValue->setEditText(QStringLiteral("2d6"));
  QApplication::sendEvent(w.comboDieValue->lineEdit(), &f3);
  ASSERT_TRUE(WaitFor([&] { return Computed(*odds) && odds->lblDieValue->text() == "2d6"; }));
  EXPECT_EQ(markedValue(), 12);
}

// The axes: x labels as far apart as the widest needs, the y axis marked at round steps, each
// bar's value and probability on hover; an empty chart says why it is empty.
TEST_F(OddsWindowTest, TheChartLabelsItsAxesAndBarsAndSaysWhyItIsEmpty) {
  OddsWindow w(nullptr);
  w.resize(520, 360);
  w.ShowOdds(u"100000+1d20", Text(), Text());
  ASSERT_TRUE(WaitFor([&] { return Computed(w); }));
  const QFontMetrics fm(w.chart->font());
  const int plotWidth = w.chart->width() - fm.horizontalAdvance(QStringLiteral("100.0%")) - 18;
  const double barWidth = static_cast<double>(plotWidth) / 20;
  EXPECT_GE(static_cast<double>(w.chart->LabelEvery()) * barWidth,
            fm.horizontalAdvance(QStringLiteral("100020")) + 12);
  EXPECT_EQ(w.chart->BarText(0), "100001: 5%");
  EXPECT_EQ(w.chart->YTicks(), (std::vector<double>{0, 0.02, 0.04}));
  const std::optional<std::size_t> bar =
      w.chart->BarAt(QPoint(w.chart->width() - 12, w.chart->height() / 2));  // the last bar
  EXPECT_EQ(bar, 19u);
  w.optAtLeast->setChecked(true);
  EXPECT_EQ(w.chart->BarText(19), "at least 100020: 5%");
  EXPECT_EQ(w.chart->BarText(0), "at least 100001: 100%");

  w.ShowOdds(u"2+", Text(), Text());
  ASSERT_TRUE(WaitFor([&] { return !w.lblSummary->text().isEmpty(); }));
  EXPECT_TRUE(w.chart->Outcomes().empty());
  EXPECT_EQ(w.chart->EmptyText(), "No bars: every roll gives <calc error>");
  w.ShowOdds(u"<current script>", u"var x\nx = 1d6", Text());
  ASSERT_TRUE(WaitFor([&] { return !w.lblSummary->text().isEmpty(); }));
  EXPECT_EQ(w.chart->EmptyText(), "No bars: every roll gives an empty result");
  // A constant: no spread and no interval of an estimate.
  w.ShowOdds(u"<current script>", u"result = 4", Text());
  ASSERT_TRUE(WaitFor([&] { return Computed(w) && !w.estimateTimer->isActive(); }));
  EXPECT_TRUE(w.lblSummary->text().contains(QStringLiteral("standard deviation 0,")))
      << w.lblSummary->text().toStdString();
  EXPECT_FALSE(w.lblMethod->text().contains(QStringLiteral("\u00b10")))
      << w.lblMethod->text().toStdString();
}

// Estimates roll in worker threads: the window shows their progress, then the estimate; a
// script that opens a file is not rolled.
TEST_F(OddsWindowTest, EstimatesShowTheirProgressAndTheirRolls) {
  OddsWindow w(nullptr);
  // A count of rolls ends the estimate, never the clock: the same on a slow machine.
  w.estimateLimits.rolls = 4000;
  w.estimateLimits.halfWidth = 1;
  w.estimateLimits.time = std::chrono::hours(24);
  w.ShowOdds(u"<current script>", u"var x\nx = 1d6\nresult = x", Text());
  ASSERT_TRUE(WaitFor([&] { return Computed(w); }));
  EXPECT_TRUE(w.lblMethod->text().startsWith(QStringLiteral("estimated from 4000 rolls")));
  EXPECT_EQ(w.chart->Outcomes().values, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(w.estimateTimer->isActive());

  w.ShowOdds(u"<current script>", u"var x\nvar i\nfor i = 1 to 3000\nx = x + 1d6\nnext\nresult = x",
             Text());
  const QRegularExpression progress(QStringLiteral("^Estimating: [1-9][0-9]* rolls so far"));
  ASSERT_TRUE(WaitFor([&] { return progress.match(w.lblMethod->text()).hasMatch(); }));
  w.close();
  EXPECT_FALSE(w.estimateTimer->isActive());

  const QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("odds.txt"));
  w.ShowOdds(u"<current script>", u"open file f, " + ToText(file) + u"\nresult = 1", Text());
  ASSERT_TRUE(WaitFor([&] { return !w.lblSummary->text().isEmpty(); }));
  EXPECT_EQ(w.lblSummary->text(),
            "not estimated: the script opens a file, which an estimate would write on every roll");
  EXPECT_FALSE(QFileInfo::exists(file));
}

// A newer request or closing the window cancels the one computing: its result never shows.
TEST_F(OddsWindowTest, ANewRequestOrClosingCancelsTheComputation) {
  const Text slow = u"@best(200,400d6)";
  {
    OddsWindow w(nullptr);
    w.ShowOdds(slow, Text(), Text());
    w.ShowOdds(u"1d2", Text(), Text());
    ASSERT_TRUE(WaitFor([&] { return Computed(w); }));
    Idle(1500);  // long enough for the slow one to have finished had it gone on
    EXPECT_EQ(w.lblDieValue->text(), "1d2");
    EXPECT_EQ(w.chart->Outcomes().values, (std::vector<double>{1, 2}));

    w.ShowOdds(slow, Text(), Text());
    w.close();
    Idle(1500);
    EXPECT_TRUE(w.chart->Outcomes().empty());
    EXPECT_FALSE(Computed(w));

    // A newer request stops an estimate's workers.
    w.ShowOdds(u"<current script>", u"x = 1d6\nresult = x", Text());
    EXPECT_TRUE(w.estimateTimer->isActive());
    w.ShowOdds(u"1d2", Text(), Text());
    EXPECT_FALSE(w.estimateTimer->isActive());
    ASSERT_TRUE(WaitFor([&] { return Computed(w); }));
    Idle(200);
    EXPECT_TRUE(w.lblMethod->text().startsWith(QStringLiteral("exact")));
    w.ShowOdds(u"<current script>", u"result = 1d6", Text());
    w.close();
    EXPECT_FALSE(w.estimateTimer->isActive());
  }
  // Taken down while its worker computes: the worker's answer finds no window.
  auto* w = new OddsWindow(nullptr);
  w->ShowOdds(slow, Text(), Text());
  delete w;
  Idle(1500);
}

}  // namespace
}  // namespace zorvane
