// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Odds in-process: reading and checking a die value against the roller (Plan) and computing
// its distribution (Compute), for the die values of the exact targets; and the estimate of
// twenty_lines.die from 100,000 rolls on one worker and on every core, side by side.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "bench/bench_host.h"
#include "engine/definitions.h"
#include "engine/settings.h"
#include "evaluate/failure.h"
#include "odds/odds.h"

namespace zorvane::odds {
namespace {

// The targets: sums, keep-k, success counts (dS: a die type of 0s and 1s), fate dice,
// products and comparisons; then readings with a threshold, which are checked on more rolls.
const char* const kDieValues[] = {
    "@best(3,4d6)", "@best(3,9d6)", "@best(50,100d6)", "10000d6", "1000d6", "@best(3,10d6)",
    "@best(3,100d6)", "@best(10,50d10)", "20dS", "50dF", "10d6*10d6", "@best(100,1000d6)", "3d6>10",
    "10d6>10d8",
    // Keeping many of many, pools of two kinds, and a division that fails on a sixth of the rolls.
    "@best(500,1000d20)", "@worst(200,400d100)", "@swwild(1000d6)", "@best(3,100d6+100d8)",
    "10/(1d6-1)",
    // Keeping many among two kinds.
    "@best(100,300d6+300d8)"};
constexpr int kCases = static_cast<int>(std::size(kDieValues));

// The die types the cases use, defined in the installed state.
void DefineDieTypes() {
  for (const char16_t* line : {u"define dF = -1 to 1", u"define dS = 0,0,0,0,1,1"}) {
    Text text(line);
    ParseDefineLine(text);
  }
}

void BM_OddsPlanAndCompute(benchmark::State& state) {
  bench::BenchHost host;
  DefineDieTypes();
  const Text dieValue = FromUtf8(kDieValues[state.range(0)]);
  state.SetLabel(kDieValues[state.range(0)]);
  for (auto _ : state) {
    Text why;
    std::optional<ExactPlan> plan = ExactPlan::Make(dieValue, why);
    if (!plan) state.SkipWithError("not exact");
    benchmark::DoNotOptimize(plan->Compute());
  }
}
BENCHMARK(BM_OddsPlanAndCompute)->DenseRange(0, kCases - 1)->Unit(benchmark::kMillisecond);

void BM_OddsCompute(benchmark::State& state) {
  bench::BenchHost host;
  DefineDieTypes();
  const Text dieValue = FromUtf8(kDieValues[state.range(0)]);
  state.SetLabel(kDieValues[state.range(0)]);
  Text why;
  std::optional<ExactPlan> plan = ExactPlan::Make(dieValue, why);
  if (!plan) state.SkipWithError("not exact");
  for (auto _ : state) benchmark::DoNotOptimize(plan->Compute());
}
BENCHMARK(BM_OddsCompute)->DenseRange(0, kCases - 1)->Unit(benchmark::kMillisecond);

// The script of the estimate target, read from beside this file's source.
Text TwentyLines() {
  std::ifstream in(ZORVANE_BENCH_DIR "/twenty_lines.die", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return FromUtf8(bytes.str());
}

// Argument: the number of workers; 0 is one per core. The time limit is far off, so each
// estimate is the same 100,000 rolls whatever the workers.
void BM_OddsEstimate(benchmark::State& state) {
  bench::BenchHost host;
  const Text script = TwentyLines();
  if (script.empty()) state.SkipWithError("twenty_lines.die not found");
  EstimateLimits limits;
  limits.time = std::chrono::minutes(10);
  limits.workers = static_cast<unsigned>(state.range(0));
  state.SetLabel(limits.workers == 0 ? std::to_string(DefaultWorkers()) + " workers (every core)"
                                     : "1 worker");
  for (auto _ : state) {
    Estimator estimator(kCurrentScriptName, script, u"a script", 1, limits);
    estimator.Wait();
    const Odds odds = estimator.Result();
    if (odds.rolls != limits.rolls || odds.failedRolls != 0) state.SkipWithError("rolls failed");
    benchmark::DoNotOptimize(odds);
  }
}
BENCHMARK(BM_OddsEstimate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zorvane::odds
