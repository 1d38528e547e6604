// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// How Evaluate grows with the length of its text: sums of ones up to nearly the longest text
// that 16-bit positions address.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "evaluate/evaluate.h"

namespace zorvane::bench {
namespace {

// '1+1+...+1' of `length` characters (one less when `length` is even).
Text SumOfOnes(std::int64_t length) {
  Text text = u"1";
  while (static_cast<std::int64_t>(text.size()) + 2 <= length) text += u"+1";
  return text;
}

void BM_EvaluateSumOfOnes(benchmark::State& state) {
  BenchHost host;
  const Text sum = SumOfOnes(state.range(0));
  const double expected = static_cast<double>(sum.size() + 1) / 2;
  for (auto _ : state) {
    Text expression = sum;
    const double value = Evaluate(expression);
    benchmark::DoNotOptimize(value);
    if (value != expected) state.SkipWithError("wrong sum");
  }
  if (host.messages != 0) state.SkipWithError("a message box was shown");
  state.SetComplexityN(state.range(0));
  state.counters["chars"] = static_cast<double>(sum.size());
}
BENCHMARK(BM_EvaluateSumOfOnes)
    ->ArgName("length")
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace zorvane::bench
