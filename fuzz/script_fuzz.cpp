// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Tokenizes and runs a script. Dialogs answer as their close boxes do; the host's budget ends
// endless loops.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/core_state.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/scratch.h"
#include "script/script.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zorvane::fuzz::ScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zorvane::OwnedState state;  // a fresh state for this input
  using namespace zorvane;
  const Text text = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  if (fuzz::MayOpenFileOutsideScratch(text)) return -1;
  {
    fuzz::FuzzHost host(20'000, 200'000);
    try {
      ScriptLines lines = SplitScriptText(text);
      Text result, log;
      TokenizeScript(lines, result);
      if (result.empty()) RunScript(lines, result, log);
    } catch (const fuzz::BudgetSpent&) {
    }
  }
  fuzz::ClearScratch();
  return 0;
}
