// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// A script's FOR loop: a million passes of 'n = n + 1d6', counted in script lines run (the body
// and the NEXT of every pass), with the long results off and on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_host.h"
#include "engine/settings.h"
#include "script/line_watch.h"
#include "script/script.h"
#include "script/state.h"

namespace zorvane::bench {
namespace {

constexpr std::int64_t kPasses = 1'000'000;

// A watch that looks at every line and never stops: what a run under the script workbench
// costs when no breakpoint is hit.
class IdleWatch final : public LineWatch {
 public:
  bool BeforeLine(std::int32_t line, const VariableTables&) override {
    benchmark::DoNotOptimize(line);
    return true;
  }
};

void ForLoopOfDice(benchmark::State& state, int longResults, LineWatch* watch = nullptr) {
  BenchHost host;
  CurrentSettings() = Settings{};
  CurrentSettings().LongResults = longResults;
  CurrentState().lineWatch = watch;
  const ScriptLines script =
      SplitScriptText(u"var n\nvar i\nfor i = 1 to 1000000\nn = n + 1d6\nnext\nresult = n\n");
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
  CurrentState().lineWatch = nullptr;
  // items_per_second is script lines per second.
  state.SetItemsProcessed(state.iterations() * 2 * kPasses);
}

void BM_ForLoopMillionPasses(benchmark::State& state) { ForLoopOfDice(state, 0); }
BENCHMARK(BM_ForLoopMillionPasses)->Unit(benchmark::kMillisecond);

void BM_ForLoopMillionPassesTraced(benchmark::State& state) { ForLoopOfDice(state, -1); }
BENCHMARK(BM_ForLoopMillionPassesTraced)->Unit(benchmark::kMillisecond);

// Beside BM_ForLoopMillionPasses: the runner's look for a watch costs one test of a pointer
// per line when none is installed; installed, one call per line.
void BM_ForLoopMillionPassesWatched(benchmark::State& state) {
  IdleWatch watch;
  ForLoopOfDice(state, 0, &watch);
}
BENCHMARK(BM_ForLoopMillionPassesWatched)->Unit(benchmark::kMillisecond);

// A script of `count` lines in blocks of eight: declarations, an assignment with dice, an IF
// block, output, a label and a GOTO to the block's own label, so that label resolution grows
// with the script as well.
ScriptLines ScriptOfLines(std::int64_t count) {
  Text text;
  for (std::int64_t line = 0; line < count; line += 8) {
    const std::string n = std::to_string(line / 8);
    text += FromAscii(":block" + n + "\nvar a" + n + "\na" + n + " = a" + n + " + 2d6\nif a" + n +
                      " > 7\nprintnl w, a" + n + "\nendif\nlogoff\ngoto block" + n + "\n");
  }
  return SplitScriptText(text);
}

void BM_TokenizeScript(benchmark::State& state) {
  BenchHost host;
  const ScriptLines script = ScriptOfLines(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    ScriptLines lines = script;
    state.ResumeTiming();
    Text result;
    TokenizeScript(lines, result);
    benchmark::DoNotOptimize(lines);
    if (!result.empty()) state.SkipWithError("the script did not tokenize");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TokenizeScript)
    ->Arg(3750)
    ->Arg(7500)
    ->Arg(15000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace zorvane::bench
