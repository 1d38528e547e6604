// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Define lines followed by rolls on the defined types: every line that begins with "define" is
// a definition, every other line a dice expression rolled with the tables built so far.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/calc.h"
#include "engine/definitions.h"
#include "evaluate/failure.h"
#include "fuzz/core_state.h"
#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zorvane::OwnedState state;  // a fresh state for this input
  using namespace zorvane;
  fuzz::FuzzHost host(1'000'000, 1'000'000);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  try {
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      Text line = FromUtf8(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (EqualsNoCase(TextView(line).substr(0, 6), u"define")) {
        try {
          ParseDefineLine(line);
        } catch (const RunTimeError&) {
        }
        continue;
      }
      Text results;
      ExpandDice(line);
      Calc(line, results);
    }
  } catch (const fuzz::BudgetSpent&) {
  }
  // Both tables stay ordered by trimmed name length, longest first.
  const auto ordered = [](const auto& table) {
    for (std::size_t i = 1; i < table.size(); ++i)
      if (Trim(table[i - 1].Name).size() < Trim(table[i].Name).size()) return false;
    return true;
  };
  if (!ordered(CurrentDieTables().ranges) || !ordered(CurrentDieTables().lists)) __builtin_trap();
  return 0;
}
