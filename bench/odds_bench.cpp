// Exact odds in-process: reading and checking a die value against the roller (Plan), and
// computing its distribution (Compute), for the die values of the odds targets.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "engine/settings.h"
#include "odds/odds.h"

namespace zorvane::odds {
namespace {

// The targets, then a reading with a threshold, which is checked on more rolls.
const char* const kDieValues[] = {"@best(3,4d6)", "@best(3,9d6)", "@best(50,100d6)", "10000d6",
                                  "3d6>10"};

void BM_OddsPlanAndCompute(benchmark::State& state) {
  const Text dieValue = FromUtf8(kDieValues[state.range(0)]);
  state.SetLabel(kDieValues[state.range(0)]);
  for (auto _ : state) {
    Text why;
    std::optional<ExactPlan> plan = ExactPlan::Make(dieValue, why);
    if (!plan) state.SkipWithError("not exact");
    benchmark::DoNotOptimize(plan->Compute());
  }
}
BENCHMARK(BM_OddsPlanAndCompute)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_OddsCompute(benchmark::State& state) {
  const Text dieValue = FromUtf8(kDieValues[state.range(0)]);
  state.SetLabel(kDieValues[state.range(0)]);
  Text why;
  std::optional<ExactPlan> plan = ExactPlan::Make(dieValue, why);
  if (!plan) state.SkipWithError("not exact");
  for (auto _ : state) benchmark::DoNotOptimize(plan->Compute());
}
BENCHMARK(BM_OddsCompute)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorvane::odds
