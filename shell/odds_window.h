// The Odds window: the distribution of a die value as a bar chart, exact or estimated.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

#include "odds/odds.h"

class QLabel;
class QRadioButton;
class QTimer;

namespace zorvane {

class OddsChart;

class OddsWindow final : public QWidget {
 public:
  explicit OddsWindow(QWidget* parent);
  ~OddsWindow() override;

  // Starts computing the odds of `dieValue` (the previous request is cancelled). `lastResult`
  // is marked in the chart when it is one of the outcomes. Exact odds are computed in a worker
  // thread; estimates roll on this thread between events, since the roller's state is shared.
  void ShowOdds(const Text& dieValue, const Text& editorText, const Text& lastResult);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Cancel();
  void Finished(std::uint64_t request, std::optional<odds::Odds> result);
  void StartEstimate(Text why);
  void EstimateStep();
  void Show(const odds::Odds& result);

  QLabel* lblDieValue;
  OddsChart* chart;
  QRadioButton* optExactly;
  QRadioButton* optAtLeast;
  QRadioButton* optAtMost;
  QLabel* lblSummary;
  QLabel* lblMethod;
  QTimer* estimateTimer;

  std::uint64_t request_ = 0;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::unique_ptr<odds::Estimator> estimator_;
  Text dieValue_, editorText_;
  std::optional<double> lastResult_;
};

}  // namespace zorvane
