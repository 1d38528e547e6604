// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/log_window.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "desktop_text/qt_text.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/host.h"
#include "evaluate/number.h"
#include "script/state.h"

namespace zorvane {
namespace {

// Shows the roll log as a filtered list, with the trace of the selected roll and a chart of its
// die value's results against the odds. Records go from log_ into all_ (oldest first), through the
// filters into shown_ (newest first), and from there into the tree, where row i is shown_[i].
// Refilter rebuilds shown_ and the tree when a filter or the data changes and ends in
// SelectionChanged, which fills the trace, the chart and the verdict. Verdicts are worked out over
// all_, not shown_, and stay cached by die value in judged_ until Reload or a new roll of that die
// value.
QString FromUtf8String(const std::string& text) { return QString::fromUtf8(text); }

// An empty part matches everything, which is how a blank filter box lets all rolls through. Case
// is ignored, so "D6" finds "2d6".
bool Contains(const std::string& text, const QString& part) {
  return part.isEmpty() || FromUtf8String(text).contains(part, Qt::CaseInsensitive);
}

// The time in the list: the player's local time.
QString LocalTime(std::int64_t time) {
  return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

RollsChart::RollsChart(QWidget* parent) : QWidget(parent) { setMinimumSize(360, 180); }

// Keeps a copy, so the caller's cache entry may be erased afterwards. update() only schedules the
// repaint.
void RollsChart::SetRolls(const rolllog::HotOrCold& judged) {
  judged_ = judged;
  update();
}

// Draws the axis and its scale, then in each slot the expected bar with the rolled bar over it,
// then the legend. Both series use one vertical scale, so their heights can be compared directly.
void RollsChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  const rolllog::HotOrCold& h = judged_;
  // Without rolls there are no counts to scale by, so only the background is left.
  if (h.rolls == 0) return;
  // One slot per outcome of the odds, or per result rolled when there are no odds.
  std::vector<double> values;
  // Stays empty when there are no odds; the slot loop and the legend test for that to leave the
  // expected series out.
  std::vector<double> expected;
  if (!h.one.empty()) {
    values = h.one.values;
    // Probability times the number of rolls is the count expected: 1/6 over 60 rolls is 10.
    for (const double prob : h.one.probs) expected.push_back(prob * static_cast<double>(h.rolls));
  } else {
    for (const auto& [value, count] : h.counts) values.push_back(value);
  }
  // Index i stands for the same outcome in values, rolled and expected. An outcome that was not
  // rolled keeps the count 0.
  std::vector<double> rolled(values.size(), 0);
  for (const auto& [value, count] : h.counts) {
    // A binary search, so values must be ascending whichever branch filled it. A result above the
    // last outcome finds no slot and is not drawn.
    const auto at = std::lower_bound(values.begin(), values.end(), value);
    if (at != values.end())
      rolled[static_cast<std::size_t>(at - values.begin())] = static_cast<double>(count);
  }
  // The tallest bar of either series sets the scale: with at most 14 rolled and 10 expected, 14
  // fills the plot's height and 10 reaches 10/14 of it.
  double top = 0;
  for (const double v : rolled) top = std::max(top, v);
  for (const double v : expected) top = std::max(top, v);
  const QFontMetrics fm(font());
  const int left = fm.horizontalAdvance(QStringLiteral("00000")) + 8;
  // Leaves a line of text and 6 pixels below the axis for the slot labels; plotH then keeps 8
  // pixels free above the tallest bar.
  const int bottom = height() - fm.height() - 6;
  const int plotW = width() - left - 8;
  const int plotH = bottom - 8;
  p.setPen(palette().text().color());
  p.drawLine(left, bottom, left + plotW, bottom);
  p.drawText(QRect(0, 8 - fm.height() / 2, left - 4, fm.height()), Qt::AlignRight,
             QString::number(top, 'g', 3));
  p.drawText(QRect(0, bottom - fm.height(), left - 4, fm.height()), Qt::AlignRight,
             QStringLiteral("0"));
  const std::size_t n = values.size();
  const double slotW = static_cast<double>(plotW) / static_cast<double>(n);
  // Thins the labels to keep neighbours apart: if "-0000" is 35 pixels wide and a slot 10,
  // ceil(3.5) = 4 and each fourth slot gets a label.
  const std::size_t labelEvery = std::max<std::size_t>(
      1,
      static_cast<std::size_t>(std::ceil(fm.horizontalAdvance(QStringLiteral("-0000")) / slotW)));
  // Slots of 4 pixels or less go without the gap, which would take half of the bar or more.
  const double gap = slotW > 4 ? 1 : 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = left + slotW * static_cast<double>(i);
    if (!expected.empty()) {
      // The odds: a light bar as wide as the slot, the count expected of this many rolls.
      const double eh = top > 0 ? expected[i] / top * plotH : 0;
      // At least one pixel wide, so the bar does not vanish when there are more outcomes than
      // pixels.
      p.fillRect(QRectF(x + gap, bottom - eh, std::max(1.0, slotW - 2 * gap), eh),
                 QColor(200, 200, 200));
    }
    // The rolls: a narrower dark bar over it.
    const double rh = top > 0 ? rolled[i] / top * plotH : 0;
    // A quarter of the slot on each side: in a 20 pixel slot the rolled bar is 10 wide, and the
    // expected one shows to its left and right. At 6 pixels or less the rolled bar takes the whole
    // slot.
    const double inset = slotW > 6 ? slotW / 4 : 0;
    p.fillRect(QRectF(x + inset, bottom - rh, std::max(1.0, slotW - 2 * inset), rh),
               QColor(60, 110, 190));
    // The text's rectangle reaches 20 pixels past the slot on both sides, which leaves room for a
    // label wider than its slot while it stays centred.
    if (i % labelEvery == 0)
      p.drawText(QRectF(x - 20, bottom + 2, slotW + 40, fm.height()), Qt::AlignHCenter,
                 ToQString(NumberText(values[i])));
  }
  // The legend, top right.
  const int box = fm.height() - 4;
  // The legend grows from right to left: x starts at the plot's right edge and each call moves it
  // past the text, the box and a gap of 12, so the entry drawn first is the rightmost.
  int x = left + plotW;
  auto legend = [&](const QString& text, const QColor& color) {
    x -= fm.horizontalAdvance(text);
    p.drawText(QRect(x, 4, fm.horizontalAdvance(text), fm.height()), Qt::AlignLeft, text);
    x -= box + 4;
    p.fillRect(QRect(x, 6, box, box), color);
    x -= 12;
  };
  if (!expected.empty()) legend(tr("expected"), QColor(200, 200, 200));
  legend(tr("rolled"), QColor(60, 110, 190));
}

// Builds and connects the widgets but does not fill the list: Reload has to be called to show the
// rolls already logged.
LogWindow::LogWindow(QWidget* parent, std::string logPath)
    : QWidget(parent, Qt::Window), log_(std::move(logPath)) {
  setObjectName(QStringLiteral("frmLog"));
  setWindowTitle(tr("Roll Log"));

  auto* dieValueLabel = new QLabel(tr("&Die value:"), this);
  txtDieValueFilter = new QLineEdit(this);
  txtDieValueFilter->setObjectName(QStringLiteral("txtDieValueFilter"));
  dieValueLabel->setBuddy(txtDieValueFilter);
  auto* textLabel = new QLabel(tr("&Text:"), this);
  txtTextFilter = new QLineEdit(this);
  txtTextFilter->setObjectName(QStringLiteral("txtTextFilter"));
  textLabel->setBuddy(txtTextFilter);

  lstRolls = new QTreeWidget(this);
  lstRolls->setObjectName(QStringLiteral("lstRolls"));
  lstRolls->setRootIsDecorated(false);
  lstRolls->setUniformRowHeights(true);
  lstRolls->setHeaderLabels({tr("Time"), tr("Die value"), tr("Result"), tr("Script")});
  lstRolls->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  txtTrace = new QPlainTextEdit(this);
  txtTrace->setObjectName(QStringLiteral("txtTrace"));
  txtTrace->setReadOnly(true);
  txtTrace->setLineWrapMode(QPlainTextEdit::NoWrap);
  chart = new RollsChart(this);
  lblVerdict = new QLabel(this);
  lblVerdict->setObjectName(QStringLiteral("lblVerdict"));
  lblVerdict->setWordWrap(true);
  lblVerdict->setTextInteractionFlags(Qt::TextSelectableByMouse);

  chkKeepLog = new QCheckBox(tr("&Keep a log of my rolls"), this);
  // Set before toggled is connected below, so taking over the setting does not write it back.
  chkKeepLog->setChecked(On(CurrentSettings().RollLog));
  btnRollAgain = new QPushButton(tr("&Roll again"), this);
  btnExport = new QPushButton(tr("&Export CSV..."), this);
  btnClear = new QPushButton(tr("C&lear..."), this);
  btnClose = new QPushButton(tr("&Close"), this);

  auto* filters = new QHBoxLayout;
  filters->addWidget(dieValueLabel);
  filters->addWidget(txtDieValueFilter, 1);
  filters->addWidget(textLabel);
  filters->addWidget(txtTextFilter, 2);
  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(txtTrace, 2);
  rightLayout->addWidget(chart, 3);
  rightLayout->addWidget(lblVerdict);
  auto* split = new QSplitter(this);
  split->addWidget(lstRolls);
  split->addWidget(right);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chkKeepLog);
  buttons->addStretch(1);
  for (QPushButton* b : {btnRollAgain, btnExport, btnClear, btnClose}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  layout->addWidget(split, 1);
  layout->addLayout(buttons);
  resize(820, 480);

  connect(txtDieValueFilter, &QLineEdit::textChanged, this, &LogWindow::Refilter);
  connect(txtTextFilter, &QLineEdit::textChanged, this, &LogWindow::Refilter);
  connect(lstRolls, &QTreeWidget::currentItemChanged, this, &LogWindow::SelectionChanged);
  // Activating a row goes through the button, so it takes the same path, and a disabled button
  // ignores the click.
  connect(lstRolls, &QTreeWidget::itemActivated, this, [this] { btnRollAgain->click(); });
  // The setting holds -1 for on and 0 for off. Rolls already in the log stay there when it is
  // switched off.
  connect(chkKeepLog, &QCheckBox::toggled, this,
          [](bool on) { CurrentSettings().RollLog = on ? -1 : 0; });
  connect(btnRollAgain, &QPushButton::clicked, this, [this] {
    const int row = lstRolls->indexOfTopLevelItem(lstRolls->currentItem());
    // With no current item the row is -1, which must not index shown_. Without a handler from
    // SetRollAgain the button does nothing.
    if (row < 0 || !rollAgain_) return;
    rollAgain_(FromUtf8String(shown_[static_cast<std::size_t>(row)].dieValue));
  });
  connect(btnExport, &QPushButton::clicked, this, &LogWindow::Export);
  connect(btnClear, &QPushButton::clicked, this, &LogWindow::Clear);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

void LogWindow::Reload() {
  std::string error;
  all_ = log_.Read(error);
  // The cached verdicts rest on the old contents of all_. They have to go before Refilter, which
  // may ask for one at once through SelectionChanged.
  judged_.clear();
  if (!error.empty())
    lblVerdict->setText(tr("The roll log cannot be read: %1").arg(FromUtf8String(error)));
  Refilter();
}

void LogWindow::AddRoll(const rolllog::RollRecord& record) {
  all_.push_back(record);
  // The new roll went to the end, as all_ is oldest first; past the limit the oldest one, in
  // front, makes way for it.
  if (all_.size() > log_.limits().maxRecords) all_.erase(all_.begin());
  // Erasing is enough: Judged works the verdict out again when the selection next needs it.
  judged_.erase(record.dieValue);
  Refilter();
}

// Rebuilds shown_ and the tree together, since a row number is used as an index into shown_. The
// selected record is copied out first, while the old rows still match the old shown_.
void LogWindow::Refilter() {
  // The selected roll by what it is, as its row moves when rolls come and go.
  std::optional<rolllog::RollRecord> selected;
  if (const int row = lstRolls->indexOfTopLevelItem(lstRolls->currentItem()); row >= 0)
    selected = shown_[static_cast<std::size_t>(row)];
  const QString dieValue = txtDieValueFilter->text().trimmed();
  const QString text = txtTextFilter->text().trimmed();
  shown_.clear();
  // Walking all_ backwards turns oldest first into newest first.
  for (auto r = all_.rbegin(); r != all_.rend(); ++r) {
    if (!Contains(r->dieValue, dieValue)) continue;
    // A roll must pass both boxes. This one also searches the time as the list prints it, so
    // "2026-03" keeps the rolls listed in that month.
    if (!text.isEmpty() && !Contains(r->dieValue, text) && !Contains(r->result, text) &&
        !Contains(r->trace, text) && !LocalTime(r->time).contains(text))
      continue;
    shown_.push_back(*r);
  }
  // Otherwise clear() and setCurrentItem() would emit currentItemChanged and run SelectionChanged
  // in the middle of the rebuild. The block lasts to the end of the function, so SelectionChanged
  // is called by hand below.
  const QSignalBlocker blocker(lstRolls);
  lstRolls->clear();
  QList<QTreeWidgetItem*> items;
  // The newest roll becomes current unless the earlier selection is found again; -1 stands for an
  // empty list.
  int current = shown_.empty() ? -1 : 0;
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    const rolllog::RollRecord& r = shown_[i];
    items.push_back(
        new QTreeWidgetItem({LocalTime(r.time), FromUtf8String(r.dieValue),
                             FromUtf8String(r.result), r.script ? tr("yes") : QString()}));
    // The loop does not stop at a match, so of several records alike in all four fields the last
    // one, the oldest, becomes current.
    if (selected && selected->time == r.time && selected->dieValue == r.dieValue &&
        selected->result == r.result && selected->trace == r.trace)
      current = static_cast<int>(i);
  }
  // The tree owns the items from here on and deletes them in the next clear().
  lstRolls->addTopLevelItems(items);
  if (current >= 0) lstRolls->setCurrentItem(lstRolls->topLevelItem(current));
  btnExport->setEnabled(!shown_.empty());
  SelectionChanged();
}

// Judges a die value on the first request and then answers from the cache. The reference points
// into the map: adding other entries leaves it valid, but AddRoll and Reload erase entries, so it
// must not be kept across them.
const rolllog::HotOrCold& LogWindow::Judged(const std::string& dieValue) {
  auto at = judged_.find(dieValue);
  if (at == judged_.end())
    at = judged_.emplace(dieValue, rolllog::JudgeRolls(dieValue, all_)).first;
  return at->second;
}

void LogWindow::SelectionChanged() {
  const int row = lstRolls->indexOfTopLevelItem(lstRolls->currentItem());
  btnRollAgain->setEnabled(row >= 0);
  if (row < 0) {
    txtTrace->clear();
    chart->SetRolls({});
    lblVerdict->setText(all_.empty() ? tr("No rolls in the log.") : tr("No roll is shown."));
    return;
  }
  const rolllog::RollRecord& r = shown_[static_cast<std::size_t>(row)];
  QString trace = FromUtf8String(r.trace);
  if (r.traceCut) trace += tr("\n(the trace is longer; the log keeps its beginning)");
  txtTrace->setPlainText(trace);
  // The exact odds are checked against rolls of the roller itself, which makes none while a
  // roll or a script is under way.
  if (CurrentState().rolling || RunFlags().scriptRunning) {
    chart->SetRolls({});
    lblVerdict->setText(tr("The odds are held against the rolls once the roll under way ends."));
    return;
  }
  // Every logged roll of this die value counts, whatever the filters: a verdict over the rolls
  // a filter chose by their results would not be a fair one.
  const rolllog::HotOrCold& judged = Judged(r.dieValue);
  chart->SetRolls(judged);
  lblVerdict->setText(FromUtf8String(judged.verdict));
}

// Writes the rolls that pass the filters, in the order of the list. QSaveFile collects the data in
// a temporary file and commit() puts it in the target's place, so a failure before that leaves an
// existing file as it was.
QString LogWindow::ExportCsv(const QString& fileName) const {
  QSaveFile file(fileName);
  const std::string csv = rolllog::FormatCsv(shown_);
  // The steps run in order and the first failure ends the chain; a short write counts as one too.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) ||
      !file.commit())
    return file.errorString();
  return {};
}

void LogWindow::Export() {
  std::optional<QString> name;
  if (exportName_) {
    name = exportName_();
  } else {
    const QString chosen = QFileDialog::getSaveFileName(
        this, tr("Export the Shown Rolls"), QDir::home().filePath(QStringLiteral("rolls.csv")),
        tr("CSV Files (*.csv);;All Files (*)"));
    // The dialog reports a cancel as an empty string. name then stays unset, just as when the hook
    // returns nullopt.
    if (!chosen.isEmpty()) name = chosen;
  }
  if (!name) return;
  const QString error = ExportCsv(*name);
  // Both texts go into a single arg call, so a "%2" inside the file name is not taken for a place
  // marker.
  if (!error.isEmpty())
    QMessageBox::warning(this, ToQString(kProgramTitle),
                         tr("The rolls could not be written to %1: %2").arg(*name, error));
}

void LogWindow::Clear() {
  const QString question = tr("Clear the roll log? Every roll kept in it is removed for good.");
  // The box has No as its default button, so a stray Enter keeps the log.
  const bool yes = clearQuestion_ ? clearQuestion_(question)
                                  : QMessageBox::question(this, ToQString(kProgramTitle), question,
                                                          QMessageBox::Yes | QMessageBox::No,
                                                          QMessageBox::No) == QMessageBox::Yes;
  if (!yes) return;
  const std::string error = log_.Clear();
  if (!error.empty())
    QMessageBox::warning(this, ToQString(kProgramTitle),
                         tr("The roll log could not be cleared: %1").arg(FromUtf8String(error)));
  // Read again even when clearing failed, so the list follows what the log holds now.
  Reload();
}

}  // namespace zorvane
