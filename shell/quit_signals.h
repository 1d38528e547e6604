// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// SIGTERM and SIGHUP (a kill, a closed terminal, a shutdown) as a call on the user-interface
// thread, so that the program closes as its close box closes it, settings saved.
#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace zorvane {

class QuitSignals final : public QObject {
 public:
  // From now until this object goes, SIGTERM and SIGHUP call `quit` from the event loop (or
  // from the next event pass of a roll). The handler itself only writes one byte to a pipe.
  explicit QuitSignals(std::function<void()> quit);
  // The signals' earlier handlers come back.
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  void Arrived();

  std::function<void()> quit_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zorvane
