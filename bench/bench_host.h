// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The host of the benchmarks: no events to let through, the real clock, and uniform values
// straight from a seeded generator, so that a benchmark measures the engine and nothing else.
// It installs a fresh state of its own and its random source for its lifetime.
#pragma once

#include "evaluate/host.h"
#include "evaluate/random.h"
#include "script/state.h"

namespace zorvane::bench {

class BenchHost final : public CloseBoxDialogs {
 public:
  BenchHost() {
    SetHost(this);
    SetRandom(&random);
  }
  ~BenchHost() override {
    SetRandom(nullptr);
    SetHost(nullptr);
  }
  BenchHost(const BenchHost&) = delete;
  BenchHost& operator=(const BenchHost&) = delete;

  void ShowMessage(const Text&, const Text&) override { ++messages; }
  void Yield() override {}
  double SecondsSinceMidnight() override { return ClockSecondsSinceMidnight(); }

  OwnedState state;  // first: installed before the constructor installs the host
  GeneratorSource random{0x5EED};
  long messages = 0;  // a benchmark that shows a message box has measured a failure
};

}  // namespace zorvane::bench
