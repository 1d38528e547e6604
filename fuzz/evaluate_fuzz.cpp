// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The expression evaluator over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "evaluate/evaluate.h"
#include "fuzz/core_state.h"
#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zorvane::OwnedState state;  // a fresh state for this input
  using namespace zorvane;
  fuzz::FuzzHost host(1'000'000, 1'000'000);
  Text expression = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const Text original = expression;
  try {
    Evaluate(expression);
  } catch (const fuzz::BudgetSpent&) {
    return 0;
  }
  // The contract: the text is left as it was, or has "%" put in front of it.
  if (expression != original && expression != u"%" + original) __builtin_trap();
  return 0;
}
