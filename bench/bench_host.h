// The host of the benchmarks: no events to let through, the real clock, and uniform values
// straight from the generator, so that a benchmark measures the engine and nothing else. It
// installs a fresh state of its own for its lifetime.
#pragma once

#include "evaluate/generator.h"
#include "evaluate/host.h"
#include "script/state.h"

namespace zorvane::bench {

class BenchHost final : public Host {
 public:
  BenchHost() { SetHost(this); }
  ~BenchHost() override { SetHost(nullptr); }
  BenchHost(const BenchHost&) = delete;
  BenchHost& operator=(const BenchHost&) = delete;

  void ShowMessage(const Text&, const Text&) override { ++messages; }
  void Yield() override {}
  double SecondsSinceMidnight() override { return ClockSecondsSinceMidnight(); }
  void Reseed(float timeOfDay) override { generator.Mix(timeOfDay); }
  void DrawUniform(float* out, std::size_t n) override { generator.Fill(out, n); }
  Generator* DiceGenerator() override { return &generator; }

  OwnedState state;  // first: installed before the constructor installs the host
  Generator generator{0x5EED};
  long messages = 0;  // a benchmark that shows a message box has measured a failure
};

}  // namespace zorvane::bench
