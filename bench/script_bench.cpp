// A script's FOR loop: a million passes of 'n = n + 1d6', counted in script lines run (the body
// and the NEXT of every pass), with the long results off and on.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_host.h"
#include "engine/settings.h"
#include "script/script.h"

namespace zorvane::bench {
namespace {

constexpr std::int64_t kPasses = 1'000'000;

void ForLoopOfDice(benchmark::State& state, int longResults) {
  BenchHost host;
  CurrentSettings() = Settings{};
  CurrentSettings().LongResults = longResults;
  const ScriptLines script = SplitScriptText(
      u"var n\nvar i\nfor i = 1 to 1000000\nn = n + 1d6\nnext\nresult = n\n");
  for (auto _ : state) {
    ScriptLines lines = script;
    Text result;
    Text tokenizeResult;
    TokenizeScript(lines, tokenizeResult);
    Text log;
    RunScript(lines, result, log);
    benchmark::DoNotOptimize(result);
    if (result == u"<script error>") state.SkipWithError("the script failed");
  }
  // items_per_second is script lines per second.
  state.SetItemsProcessed(state.iterations() * 2 * kPasses);
}

void BM_ForLoopMillionPasses(benchmark::State& state) { ForLoopOfDice(state, 0); }
BENCHMARK(BM_ForLoopMillionPasses)->Unit(benchmark::kMillisecond);

void BM_ForLoopMillionPassesTraced(benchmark::State& state) { ForLoopOfDice(state, -1); }
BENCHMARK(BM_ForLoopMillionPassesTraced)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorvane::bench
