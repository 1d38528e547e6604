// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/odds_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "desktop_text/qt_text.h"
#include "evaluate/host.h"
#include "evaluate/number.h"

namespace zorvane {

// Shows the odds of a die value as bars, with a summary and a line on the method. ShowOdds tries
// an exact computation first, on a detached thread that answers through a shared job polled by
// exactTimer_; without a plan or a result, StartEstimate creates an estimator that estimateTimer
// polls. Both ways end in Show, which keeps the result in shown_ and passes its distribution to
// the chart. Cancel runs before new work and when the window closes, so earlier work does not
// report into it. The chart derives its bars from d_ and view_ each time they are needed.
OddsChart::OddsChart(QWidget* parent) : QWidget(parent) {
  setMinimumSize(420, 220);
  setAccessibleName(tr("Odds chart"));
}

void OddsChart::SetOdds(const odds::Distribution& d, std::optional<double> marked) {
  d_ = d;
  marked_ = marked;
  DescribeBars();
  update();
}

void OddsChart::SetView(View view) {
  view_ = view;
  DescribeBars();
  update();
}

// Gives screen readers the bars as text, for 2d6 "2: 2.78%, 3: 5.56%" and so on. The figures
// depend on both the distribution and the view, so both setters have to call it.
void OddsChart::DescribeBars() {
  // Enough for any chart a person reads bar by bar; the rest is said to be left out.
  constexpr std::size_t kMostBars = 200;
  const std::vector<double> bars = Bars();
  QStringList parts;
  for (std::size_t i = 0; i < bars.size() && i < kMostBars; ++i) {
    parts.append(ToQString(NumberText(d_.values[i])) + QStringLiteral(": ") +
                 QString::number(bars[i] * 100, 'f', 2) + u'%');
  }
  if (bars.size() > kMostBars) parts.append(tr("%1 more").arg(bars.size() - kMostBars));
  setAccessibleDescription(parts.join(QStringLiteral(", ")));
}

// Sums the probabilities in place for the cumulative views: 0.2, 0.3, 0.5 become 0.2, 0.5, 1 for
// at most and 1, 0.8, 0.5 for at least. Index i means the outcome d_.values[i] in each view.
std::vector<double> OddsChart::Bars() const {
  std::vector<double> bars(d_.probs);
  if (view_ == View::AtMost)
    for (std::size_t i = 1; i < bars.size(); ++i) bars[i] += bars[i - 1];
  // i-- > 0 tests before it decrements, so the body starts at the last bar but one and ends with
  // 0. The check for empty keeps size() - 1 from wrapping round.
  if (view_ == View::AtLeast && !bars.empty())
    for (std::size_t i = bars.size() - 1; i-- > 0;) bars[i] += bars[i + 1];
  return bars;
}

std::optional<std::size_t> OddsChart::MarkedBar() const {
  if (!marked_) return std::nullopt;
  // The search needs ascending values. Only an exact match counts, so a result that is not among
  // the outcomes marks no bar.
  const auto at = std::lower_bound(d_.values.begin(), d_.values.end(), *marked_);
  if (at == d_.values.end() || *at != *marked_) return std::nullopt;
  return static_cast<std::size_t>(at - d_.values.begin());
}

void OddsChart::SetEmptyText(const QString& text) {
  emptyText_ = text;
  update();
}

namespace {

// A step of 1, 2 or 5 times a power of ten that divides `top` into at most `count` parts.
double RoundStep(double top, int count) {
  // For top 0.17 in 4 parts, raw is 0.0425 and power 0.01; 0.05 is the first candidate not below
  // raw. top must be above 0 for the logarithm, which YTicks checks before it calls.
  const double raw = top / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw) return m * power;
  return 10 * power;
}

QString PercentText(double p) {
  const double percent = p * 100;
  // Four significant digits, so 1/6 reads 16.67%; three for shares below 0.01%.
  return QString::number(percent, 'g', percent < 0.01 ? 3 : 4) + QLatin1Char('%');
}

}  // namespace

// The one place that fixes the plot's rectangle. paintEvent, LabelEvery and BarAt all use it, as
// tooltips would miss the drawn bars if one of them measured for itself.
OddsChart::Plot OddsChart::Area() const {
  const QFontMetrics fm(font());
  const int left = fm.horizontalAdvance(QStringLiteral("100.0%")) + 10;
  const int bottom = height() - fm.height() - 6;
  return {left, bottom, width() - left - 8, bottom - fm.height()};
}

std::vector<double> OddsChart::YTicks() const {
  std::vector<double> ticks;
  if (d_.empty()) return ticks;
  const std::vector<double> bars = Bars();
  const double top = *std::max_element(bars.begin(), bars.end());
  // Without mass there is just the tick at 0, and RoundStep is not reached.
  if (!(top > 0)) return {0};
  const double step = RoundStep(top, 4);
  // Multiplying keeps rounding errors from adding up as in a running sum. The small factor saves
  // the top tick: for top 0.3 and step 0.1, 3 * 0.1 comes out a hair above 0.3.
  for (int i = 0; i * step <= top * (1 + 1e-9); ++i) ticks.push_back(i * step);
  return ticks;
}

std::size_t OddsChart::LabelEvery() const {
  if (d_.empty()) return 1;
  const QFontMetrics fm(font());
  int widest = 0;
  for (const double v : {d_.values.front(), d_.values.back()})
    widest = std::max(widest, fm.horizontalAdvance(ToQString(NumberText(v))));
  // Values between the ends may be wider (fractions): measured where there are few.
  if (d_.size() <= 2000)
    for (const double v : d_.values)
      widest = std::max(widest, fm.horizontalAdvance(ToQString(NumberText(v))));
  const double barW = static_cast<double>(Area().width) / static_cast<double>(d_.size());
  // The widest label plus 12 pixels of space, counted in bars: 30 + 12 over bars of 8 pixels is
  // 5.25, so each sixth bar gets a label.
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((widest + 12) / barW)));
}

std::optional<std::size_t> OddsChart::BarAt(QPoint point) const {
  if (d_.empty()) return std::nullopt;
  const Plot plot = Area();
  // Height counts only against the axis, so pointing anywhere above a short bar still finds it,
  // which helps with bars a pixel or two high.
  if (point.x() < plot.left || point.x() >= plot.left + plot.width || point.y() > plot.bottom)
    return std::nullopt;
  const double barW = static_cast<double>(plot.width) / static_cast<double>(d_.size());
  // Undoes the placing in paintEvent: with left at 50 and bars 8 wide, x = 75 gives 25 / 8, bar 3.
  const auto i = static_cast<std::size_t>((point.x() - plot.left) / barW);
  // Rounding in the division could reach the count of bars at the right edge.
  if (i >= d_.size()) return std::nullopt;
  return i;
}

// bar must be a valid index, as BarAt returns. The figure comes from Bars(), so it agrees with the
// bar drawn in the current view.
QString OddsChart::BarText(std::size_t bar) const {
  const QString value = ToQString(NumberText(d_.values[bar]));
  const QString prefix = view_ == View::AtLeast  ? tr("at least %1").arg(value)
                         : view_ == View::AtMost ? tr("at most %1").arg(value)
                                                 : value;
  return prefix + QStringLiteral(": ") + PercentText(Bars()[bar]);
}

bool OddsChart::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    // Asked for at each tooltip event, since one widget holds all the bars and the text depends on
    // the one under the pointer.
    if (const std::optional<std::size_t> bar = BarAt(help->pos())) {
      QToolTip::showText(help->globalPos(), BarText(*bar), this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void OddsChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  p.setPen(palette().text().color());
  // Has to return before max_element below, which has no element to point at in an empty vector.
  if (d_.empty()) {
    p.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
    return;
  }
  const std::vector<double> bars = Bars();
  const double top = *std::max_element(bars.begin(), bars.end());
  const QFontMetrics fm(font());
  const Plot plot = Area();
  p.drawLine(plot.left, plot.bottom, plot.left + plot.width, plot.bottom);
  p.drawLine(plot.left, plot.bottom, plot.left, plot.bottom - plot.height);
  for (const double tick : YTicks()) {
    // Uses the scale of the bars: with top 0.17 and a plot 100 pixels high, the tick at 0.05 sits
    // 29 pixels above the axis.
    const int y =
        plot.bottom - static_cast<int>(std::lround(top > 0 ? tick / top * plot.height : 0));
    p.drawLine(plot.left - 4, y, plot.left, y);
    p.drawText(QRect(0, y - fm.height() / 2, plot.left - 6, fm.height()), Qt::AlignRight,
               PercentText(tick));
  }
  // Outcomes beyond the plot's width in pixels share a bar; only bars with mass are drawn.
  const std::size_t n = bars.size();
  const double barW = static_cast<double>(plot.width) / static_cast<double>(n);
  const std::size_t labelEvery = LabelEvery();
  const double labelW = barW * static_cast<double>(labelEvery);
  const std::optional<std::size_t> marked = MarkedBar();
  for (std::size_t i = 0; i < n; ++i) {
    const double h = top > 0 ? bars[i] / top * plot.height : 0;
    const double x = plot.left + barW * static_cast<double>(i);
    // Bars wider than 4 pixels give up one on each side as a gap; narrower ones touch and are
    // drawn at least one pixel wide.
    const QRectF bar(x + (barW > 4 ? 1 : 0), plot.bottom - h,
                     std::max(1.0, barW - (barW > 4 ? 2 : 0)), h);
    // An empty optional is unequal to any index, so without a marked result all bars are blue.
    p.fillRect(bar, marked == i ? QColor(200, 60, 40) : QColor(60, 110, 190));
    if (i % labelEvery == 0) {
      // Centred under its bar, but never past the chart's edges.
      double lx = x + barW / 2 - labelW / 2;
      // The inner max keeps the upper bound from falling below 0 when a label's space is wider
      // than the widget; clamp needs its bounds in order.
      lx = std::clamp(lx, 0.0, std::max(0.0, width() - labelW));
      p.drawText(QRectF(lx, plot.bottom + 2, labelW, fm.height()), Qt::AlignHCenter,
                 ToQString(NumberText(d_.values[i])));
    }
  }
}

OddsWindow::OddsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmOdds"));
  setWindowTitle(tr("Odds"));
  lblDieValue = new QLabel(this);
  QFont bold = lblDieValue->font();
  bold.setBold(true);
  lblDieValue->setFont(bold);
  chart = new OddsChart(this);
  optExactly = new QRadioButton(tr("e&xactly"), this);
  optAtLeast = new QRadioButton(tr("at &least"), this);
  optAtMost = new QRadioButton(tr("at &most"), this);
  optExactly->setChecked(true);
  auto* group = new QButtonGroup(this);
  group->addButton(optExactly);
  group->addButton(optAtLeast);
  group->addButton(optAtMost);
  lblSummary = new QLabel(this);
  lblMethod = new QLabel(this);
  lblMethod->setWordWrap(true);
  estimateTimer = new QTimer(this);
  estimateTimer->setInterval(100);  // how often an estimate's progress is shown, in ms
  exactTimer_ = new QTimer(this);
  exactTimer_->setInterval(5);  // how often a finished exact computation is looked for, in ms

  auto* views = new QHBoxLayout;
  views->addWidget(optExactly);
  views->addWidget(optAtLeast);
  views->addWidget(optAtMost);
  views->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblDieValue);
  layout->addWidget(chart, 1);
  layout->addLayout(views);
  layout->addWidget(lblSummary);
  layout->addWidget(lblMethod);

  // toggled also fires for the button being switched off, so only the one switched on sets the
  // view.
  connect(optExactly, &QRadioButton::toggled, this, [this](bool on) {
    if (on) chart->SetView(OddsChart::View::Exactly);
  });
  connect(optAtLeast, &QRadioButton::toggled, this, [this](bool on) {
    if (on) chart->SetView(OddsChart::View::AtLeast);
  });
  connect(optAtMost, &QRadioButton::toggled, this, [this](bool on) {
    if (on) chart->SetView(OddsChart::View::AtMost);
  });
  connect(estimateTimer, &QTimer::timeout, this, &OddsWindow::EstimateProgress);
  connect(exactTimer_, &QTimer::timeout, this, &OddsWindow::ExactProgress);
  resize(520, 360);
}

OddsWindow::~OddsWindow() { Cancel(); }

// Asks the thread to stop and lets go of the job without waiting. The thread holds its own share,
// so the job lives until it ends, and its result is then read by nobody. It may be called with
// nothing under way.
void OddsWindow::Cancel() {
  if (exact_) exact_->cancel = true;
  exact_.reset();
  exactTimer_->stop();
  estimateTimer->stop();
  estimator_.reset();
}

// Closing need not destroy the window, so the work is stopped here as well as in the destructor.
void OddsWindow::closeEvent(QCloseEvent* event) {
  Cancel();
  event->accept();
}

void OddsWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

namespace {

// The number a result caption shows; nullopt for a failure marker or a text.
std::optional<double> NumberOf(const Text& result) {
  std::size_t used = 0;
  const double value = ReadNumberPrefix(result, used);
  // The whole text must be a number: in "12 or 7" some of it is left unread, which gives nullopt.
  // An empty text needs its own test, as 0 of 0 characters read would pass.
  if (result.empty() || used != result.size()) return std::nullopt;
  return value;
}

}  // namespace

// Ignores rolls of other die values. Show runs again in full because the method line names the
// marked result too.
void OddsWindow::MarkResult(const Text& dieValue, const Text& result) {
  if (dieValue != dieValue_) return;
  lastResult_ = NumberOf(result);
  if (shown_) Show(*shown_);
}

void OddsWindow::ShowOdds(const Text& dieValue, const Text& editorText, const Text& lastResult) {
  Cancel();
  dieValue_ = dieValue;
  editorText_ = editorText;
  shown_.reset();
  lastResult_ = NumberOf(lastResult);
  lblDieValue->setText(ToQString(dieValue));
  lblSummary->clear();
  lblMethod->setText(tr("Computing..."));
  // Takes away the bars of the die value shown before, which would otherwise stand under the new
  // caption.
  chart->SetOdds({}, std::nullopt);
  chart->SetEmptyText(tr("Computing..."));
  show();
  raise();
  activateWindow();

  // Reading the die value and checking it against the roller use the roller's state: here.
  Text why;
  std::optional<odds::ExactPlan> plan = odds::ExactPlan::Make(dieValue, why);
  // Without a plan the estimate starts at once, with the text from Make as its reason.
  if (!plan) return StartEstimate(why);
  // The thread hands its result over through the job alone: it never touches the window,
  // which may be gone by the time it finishes.
  exact_ = std::make_shared<ExactJob>();
  // The plan moves into the thread and the job is shared with it. Compute runs outside the lock,
  // so the window does not wait for it when it polls; result and finished are set together under
  // the lock.
  std::thread([job = exact_, plan = std::move(*plan)] {
    std::optional<odds::Odds> result = plan.Compute(&job->cancel);
    std::lock_guard lock(job->mutex);
    job->result = std::move(result);
    job->finished = true;
  }).detach();
  exactTimer_->start();
}

void OddsWindow::ExactProgress() {
  if (!exact_) return;
  std::optional<odds::Odds> result;
  {
    // The lock has a block of its own because exact_.reset() below may destroy the job with its
    // mutex, which must be unlocked by then.
    std::lock_guard lock(exact_->mutex);
    // The timer goes on and asks again.
    if (!exact_->finished) return;
    result = std::move(exact_->result);
  }
  exact_.reset();
  exactTimer_->stop();
  // Cancel drops exact_, so a job that gets here without a result was not cancelled by the window;
  // the estimate takes over.
  if (!result) return StartEstimate(ToText(tr("an exact computation too large")));
  Show(*result);
}

void OddsWindow::StartEstimate(Text why) {
  // The time of day goes in as microseconds. Noon is 43,200,000,000, more than 32 bits hold, hence
  // the 64-bit type.
  estimator_ = std::make_unique<odds::Estimator>(
      dieValue_, editorText_, std::move(why),
      static_cast<std::uint64_t>(ClockSecondsSinceMidnight() * 1e6), estimateLimits);
  lblMethod->setText(tr("Estimating..."));
  estimateTimer->start();
}

void OddsWindow::EstimateProgress() {
  if (!estimator_) return;
  const bool done = estimator_->Done();  // before the result, which is then the final one
  // Asked the other way round, the estimator could finish between the two calls, and a result
  // short of the last rolls would stay on show.
  const odds::Odds result = estimator_->Result();
  Show(result);
  if (done) {
    estimateTimer->stop();
    estimator_.reset();
  } else {
    // Replaces the method line Show has just written, which reads like a finished estimate.
    lblMethod->setText(tr("Estimating: %1 rolls so far...").arg(estimator_->Rolled()));
  }
}

// The window says in the reader's language what the odds table says in its fixed words.
QString OddsWindow::BoundsShown(const odds::Odds& result) {
  // Each end is worded by itself: an estimate with a known minimum of 2 and an open top may read
  // "minimum 2, highest rolled 31".
  const bool exact = result.method == odds::Method::Exact;
  const QString low = ToQString(TraceNumberText(result.minimum));
  const QString high = ToQString(TraceNumberText(result.maximum));
  return (result.minimumKnown ? tr("minimum %1").arg(low)
          : exact             ? tr("lowest listed %1").arg(low)
                              : tr("lowest rolled %1").arg(low)) +
         QStringLiteral(", ") +
         (result.maximumKnown ? tr("maximum %1").arg(high)
          : exact             ? tr("highest listed %1").arg(high)
                              : tr("highest rolled %1").arg(high));
}

QString OddsWindow::MethodShown(const odds::Odds& result) {
  if (result.method == odds::Method::Exact) return tr("exact");
  // When all rolls agree, the line names that one value and leaves the interval out.
  if (result.outcomes.size() == 1 && result.failedRolls == 0)
    return tr("estimated from %1 rolls, every one %2")
        .arg(result.rolls)
        .arg(ToQString(TraceNumberText(result.outcomes.values[0])));
  // halfWidth is a share of 1: 0.0042 becomes 0.42 percentage points.
  return tr("estimated from %1 rolls (95% interval within \u00b1%2 percentage points)")
      .arg(result.rolls)
      .arg(QString::fromStdString(odds::GeneralText(result.halfWidth * 100, 2)));
}

// Exact odds hold the failures as a probability, estimates as a count of rolls. The text is empty
// when there are none, and Show then adds nothing.
QString OddsWindow::FailedShown(const odds::Odds& result) {
  if (result.method == odds::Method::Exact && result.failed > 0)
    return tr("rolls that give no number (%1): %2%, not in the probabilities above")
        .arg(ToQString(result.failedAs),
             QString::fromStdString(odds::GeneralText(result.failed * 100, 9)));
  if (result.method == odds::Method::Estimated && result.failedRolls > 0)
    return tr("%1 rolls gave no number (%2%, not in the probabilities above)")
        .arg(result.failedRolls)
        .arg(QString::fromStdString(odds::GeneralText(result.FailedShare() * 100, 9)));
  return {};
}

void OddsWindow::Show(const odds::Odds& result) {
  // MarkResult passes *shown_ itself, so this can be an assignment to the same object. Resetting
  // shown_ first would destroy result.
  shown_ = result;
  const odds::Distribution& d = result.outcomes;
  chart->SetOdds(d, lastResult_);
  // The chart paints this text only when it has no outcomes, so setting it does not disturb any
  // bars. A refusal comes before a failure, and both before the plain lack of numbers.
  if (!result.refused.empty()) {
    chart->SetEmptyText(tr("Not estimated: %1").arg(ToQString(result.refused)));
  } else if (!result.failure.empty()) {
    chart->SetEmptyText(tr("No bars: every roll gives %1").arg(ToQString(result.failure)));
  } else if (d.empty()) {
    chart->SetEmptyText(tr("No bars: no roll has given a number yet"));
  }
  if (!result.refused.empty()) {
    lblSummary->setText(tr("not estimated: %1").arg(ToQString(result.refused)));
  } else if (!result.failure.empty()) {
    lblSummary->setText(tr("every roll gives %1").arg(ToQString(result.failure)));
  } else if (!d.empty() && !(result.minimumKnown && result.maximumKnown)) {
    // An end the odds do not know is named for what it is: the lowest listed or rolled value.
    lblSummary->setText(tr("mean %1, standard deviation %2, %3")
                            .arg(d.Mean(), 0, 'g', 6)
                            .arg(odds::StandardDeviation(d), 0, 'g', 6)
                            .arg(BoundsShown(result)));
  } else if (!d.empty()) {
    lblSummary->setText(tr("mean %1, standard deviation %2, minimum %3, maximum %4")
                            .arg(d.Mean(), 0, 'g', 6)
                            .arg(odds::StandardDeviation(d), 0, 'g', 6)
                            .arg(ToQString(NumberText(result.minimum)))
                            .arg(ToQString(NumberText(result.maximum))));
  }
  QString method = MethodShown(result);
  if (result.method == odds::Method::Estimated && !result.why.empty())
    method += tr("; not exact: ") + ToQString(result.why);
  if (result.method == odds::Method::Exact && result.beyond > 0)
    method += tr("; mass beyond the re-roll bound: %1").arg(result.beyond, 0, 'g', 3);
  if (const QString failed = FailedShown(result); !failed.isEmpty())
    method += QStringLiteral("; ") + failed;
  // The chart's mark was set from lastResult_ above, so a marked bar means lastResult_ holds a
  // value and may be read.
  if (chart->MarkedBar())
    method += tr("; the last result, %1, is marked red").arg(ToQString(NumberText(*lastResult_)));
  lblMethod->setText(method);
}

}  // namespace zorvane
