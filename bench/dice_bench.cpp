// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Rolling many dice through Calc, against the least that rolling them can cost: a loop that draws
// the same uniform values from the same generator and maps each to a face.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench/bench_host.h"
#include "engine/calc.h"
#include "engine/settings.h"

namespace zorvane::bench {
namespace {

constexpr std::int64_t kTenMillion = 10'000'000;

// floor(u * 6) + 1 per value, in double precision as the dice do, summed.
void BM_BareLoopTenMillionD6(benchmark::State& state) {
  Generator generator{0x5EED};
  for (auto _ : state) {
    double total = 0;
    for (std::int64_t i = 0; i < kTenMillion; ++i)
      total += std::floor(static_cast<double>(generator.NextUniform()) * 6.0) + 1.0;
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kTenMillion);
}
BENCHMARK(BM_BareLoopTenMillionD6)->Unit(benchmark::kMillisecond);

void CalcTenMillionD6(benchmark::State& state, int longResults) {
  BenchHost host;
  CurrentSettings() = Settings{};
  CurrentSettings().LongResults = longResults;
  std::size_t traceLength = 0;
  for (auto _ : state) {
    Text expression = u"10000000d6";
    Text results;
    const double value = Calc(expression, results);
    benchmark::DoNotOptimize(value);
    traceLength = results.size();
    if (value < kTenMillion || value > 6 * kTenMillion) state.SkipWithError("not a total");
  }
  if (host.messages != 0) state.SkipWithError("a message box was shown");
  state.SetItemsProcessed(state.iterations() * kTenMillion);
  state.counters["trace_chars"] = static_cast<double>(traceLength);
}

void BM_CalcTenMillionD6LongResultsOff(benchmark::State& state) { CalcTenMillionD6(state, 0); }
BENCHMARK(BM_CalcTenMillionD6LongResultsOff)->Unit(benchmark::kMillisecond);

void BM_CalcTenMillionD6LongResultsOn(benchmark::State& state) { CalcTenMillionD6(state, -1); }
BENCHMARK(BM_CalcTenMillionD6LongResultsOn)->Unit(benchmark::kMillisecond);

// One small roll per Calc: the cost that zorvane-roll pays a million times for 4d6.
void BM_Calc4d6(benchmark::State& state) {
  BenchHost host;
  CurrentSettings() = Settings{};
  CurrentSettings().LongResults = static_cast<int>(-state.range(0));
  Text expression;
  Text results;
  for (auto _ : state) {
    expression.assign(u"4d6");
    results.clear();
    benchmark::DoNotOptimize(Calc(expression, results));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Calc4d6)->ArgName("long_results")->Arg(0)->Arg(1);

}  // namespace
}  // namespace zorvane::bench
