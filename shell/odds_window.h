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

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  odds::Distribution d_;
  std::optional<double> marked_;
  View view_ = View::Exactly;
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

 protected:
  void closeEvent(QCloseEvent* event) override;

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

  std::shared_ptr<ExactJob> exact_;
  QTimer* exactTimer_;
  std::unique_ptr<odds::Estimator> estimator_;
  Text dieValue_, editorText_;
  std::optional<double> lastResult_;
  std::optional<odds::Odds> shown_;
};

}  // namespace zorvane
