// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Tokenizes and runs a script, twice. Dialogs answer as their close boxes do; the host's budget
// ends endless loops.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz/core_state.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/scratch.h"
#include "script/script.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zorvane::fuzz::ScratchDirectory();
  return 0;
}

namespace {

struct Outcome {
  zorvane::Text result;
  zorvane::Text log;
  long messages = 0;
  zorvane::Text printed;       // what the windows were given
  std::uint64_t nextWord = 0;  // the generator's next word: equal after the same draws
};

// One run in a fresh state; nothing when the host's budget ended it.
std::optional<Outcome> Run(const zorvane::Text& text, bool compileLines) {
  using namespace zorvane;
  OwnedState state;
  CurrentState().compileLines = compileLines;
  std::optional<Outcome> outcome;
  {
    fuzz::FuzzHost host(20'000, 200'000);
    try {
      ScriptLines lines = SplitScriptText(text);
      Outcome done;
      TokenizeScript(lines, done.result);
      if (done.result.empty()) RunScript(lines, done.result, done.log);
      done.messages = host.messages;
      done.printed = host.printed;
      done.nextWord = host.NextWord();
      outcome = std::move(done);
    } catch (const fuzz::BudgetSpent&) {
    }
  }
  fuzz::ClearScratch();
  return outcome;
}

}  // namespace

// The script runs with its assignments compiled and then with every line on the text path; when
// both end within the budget (the text path yields more often, so it may run out first), they
// must agree on everything they left.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvane;
  const Text text = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::optional<Outcome> compiled = Run(text, true);
  if (!compiled) return 0;
  const std::optional<Outcome> plain = Run(text, false);
  if (plain && (plain->result != compiled->result || plain->log != compiled->log ||
                plain->messages != compiled->messages || plain->printed != compiled->printed ||
                plain->nextWord != compiled->nextWord))
    __builtin_trap();
  return 0;
}
