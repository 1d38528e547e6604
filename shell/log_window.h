// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The Log window: the rolls kept in the roll log, newest first, with filters, each roll's
// trace, and the rolls of one die value held against its exact odds (hot or cold).
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "roll_log/roll_log.h"
#include "roll_log/roll_stats.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace zorvane {

// The results rolled, as bars, over the counts the odds expect of as many rolls.
class RollsChart final : public QWidget {
  Q_OBJECT

 public:
  explicit RollsChart(QWidget* parent);
  void SetRolls(const rolllog::HotOrCold& judged);
  const rolllog::HotOrCold& Rolls() const { return judged_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  rolllog::HotOrCold judged_;
};

class LogWindow final : public QWidget {
  Q_OBJECT

 public:
  LogWindow(QWidget* parent, std::string logPath);

  // Reads the log again and shows it under the filters; the selected roll stays selected when
  // it is still shown.
  void Reload();
  // A roll just appended to the log: shown without reading the file again; only its die
  // value's verdict is made anew.
  void AddRoll(const rolllog::RollRecord& record);
  // The rolls shown, newest first.
  const std::vector<rolllog::RollRecord>& Shown() const { return shown_; }
  // Writes the shown rolls as CSV. Returns "" or what failed.
  QString ExportCsv(const QString& fileName) const;

  // Roll again: the die value of the selected roll goes into the main window's box and is rolled.
  void SetRollAgain(std::function<void(const QString&)> roll) { rollAgain_ = std::move(roll); }
  // The export file name (nullopt: cancelled) and Clear's question (true: clear); the
  // toolkit's save dialog and a Yes/No box unless set.
  void SetExportName(std::function<std::optional<QString>()> ask) { exportName_ = std::move(ask); }
  void SetClearQuestion(std::function<bool(const QString&)> ask) {
    clearQuestion_ = std::move(ask);
  }

  QLineEdit* txtDieValueFilter;
  QLineEdit* txtTextFilter;
  QTreeWidget* lstRolls;
  QPlainTextEdit* txtTrace;
  RollsChart* chart;
  QLabel* lblVerdict;
  QCheckBox* chkKeepLog;
  QPushButton* btnRollAgain;
  QPushButton* btnExport;
  QPushButton* btnClear;
  QPushButton* btnClose;

 private:
  void Refilter();
  void SelectionChanged();
  void Export();
  void Clear();
  const rolllog::HotOrCold& Judged(const std::string& dieValue);

  rolllog::RollLog log_;
  std::vector<rolllog::RollRecord> all_;              // oldest first, as read
  std::vector<rolllog::RollRecord> shown_;            // newest first, under the filters
  std::map<std::string, rolllog::HotOrCold> judged_;  // by die value, until the next Reload
  std::function<void(const QString&)> rollAgain_;
  std::function<std::optional<QString>()> exportName_;
  std::function<bool(const QString&)> clearQuestion_;
};

}  // namespace zorvane
