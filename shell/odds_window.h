// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The Odds window: the distribution of a die value as a bar chart, exact or estimated.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "odds/odds.h"

class QLabel;
class QRadioButton;
class QTimer;

namespace zorvane {

// Bars of the distribution: exactly, at least or at most each value; the last rolled result
// drawn in another colour.
class OddsChart final : public QWidget {
  Q_OBJECT

 public:
  enum class View { Exactly, AtLeast, AtMost };
  explicit OddsChart(QWidget* parent);

  void SetOdds(const odds::Distribution& d, std::optional<double> marked);
  void SetView(View view);
  const odds::Distribution& Outcomes() const { return d_; }
  // The height of each outcome's bar as a probability, in the order of Outcomes().
  std::vector<double> Bars() const;
  // The outcome drawn as the last rolled result; nullopt when none is.
  std::optional<std::size_t> MarkedBar() const;
  // What an empty chart says instead of bars (why there are none).
  void SetEmptyText(const QString& text);
  const QString& EmptyText() const { return emptyText_; }
  // The bar under a point of the chart, and the text its tooltip shows ("14: 12.35%").
  std::optional<std::size_t> BarAt(QPoint point) const;
  QString BarText(std::size_t bar) const;
  // The probabilities the y axis is marked at (0 to the top bar's, at round steps).
  std::vector<double> YTicks() const;
  // Every how many bars an x axis label stands: as far apart as the widest label needs.
  std::size_t LabelEvery() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

 private:
  struct Plot {
    int left, bottom, width, height;
  };
  Plot Area() const;
  // The chart's accessible description: each outcome and its bar, as a screen reader reads it.
  void DescribeBars();

  odds::Distribution d_;
  std::optional<double> marked_;
  View view_ = View::Exactly;
  QString emptyText_;
};

class OddsWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit OddsWindow(QWidget* parent);
  ~OddsWindow() override;

  // Starts computing the odds of `dieValue` (the previous request is cancelled). `lastResult`
  // is marked in the chart when it is one of the outcomes. Exact odds are computed in a worker
  // thread, estimates on every core, each worker with a copy of this thread's roller state;
  // estimateTimer shows an estimate's progress while it rolls.
  void ShowOdds(const Text& dieValue, const Text& editorText, const Text& lastResult);
  // Marks `result` as the last rolled result, when `dieValue` is the one shown.
  void MarkResult(const Text& dieValue, const Text& result);

  QLabel* lblDieValue;
  OddsChart* chart;
  QRadioButton* optExactly;
  QRadioButton* optAtLeast;
  QRadioButton* optAtMost;
  QLabel* lblSummary;
  QLabel* lblMethod;
  QTimer* estimateTimer;
  // How far an estimate rolls: the roller's defaults; a test sets a count of rolls that no
  // clock cuts short.
  odds::EstimateLimits estimateLimits;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Esc closes the window, as it closes a dialog.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // An exact computation in its thread: the thread and the window share it.
  struct ExactJob {
    std::atomic<bool> cancel{false};
    std::mutex mutex;  // guards the two below
    bool finished = false;
    std::optional<odds::Odds> result;  // nullopt: too large (or cancelled)
  };

  void Cancel();
  void ExactProgress();
  void StartEstimate(Text why);
  void EstimateProgress();
  void Show(const odds::Odds& result);
  static QString BoundsShown(const odds::Odds& result);
  static QString MethodShown(const odds::Odds& result);
  static QString FailedShown(const odds::Odds& result);

  std::shared_ptr<ExactJob> exact_;
  QTimer* exactTimer_;
  std::unique_ptr<odds::Estimator> estimator_;
  Text dieValue_, editorText_;
  std::optional<double> lastResult_;
  std::optional<odds::Odds> shown_;
};

}  // namespace zorvane
