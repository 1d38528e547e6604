// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The host of the fuzz targets: quiet, deterministic, and with a budget.
//
// Every dialog answers as its close box does. Yield (once per script line, per die batch, per
// scanned character and per kScanPerYield characters of a line's name lookups: a count of the
// work, not of seconds) and the uniform values drawn (one per die) are counted; past the budget
// the host throws BudgetSpent, which no core code catches (it is no std::exception), so endless
// loops and huge dice counts end the input instead of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "evaluate/generator.h"
#include "evaluate/host.h"
#include "evaluate/random.h"
#include "evaluate/state.h"

namespace zorvane::fuzz {

struct BudgetSpent {};

// A window that hands what it is given to one text that all windows share.
class PrintedWindow final : public OutputWindow {
 public:
  explicit PrintedWindow(Text& printed) : printed_(printed) {}
  Text GetText() const override { return printed_; }
  void SetText(const Text& text) override { printed_ += text; }
  void AppendText(const Text& piece) override { printed_ += piece; }
  void Close() override {}

 private:
  Text& printed_;
};

// Both the host and the random source: the dice count against the same budget as the yields.
class FuzzHost final : public CloseBoxDialogs, public RandomSource {
 public:
  FuzzHost(long yields, long dice) : yieldsLeft_(yields), diceLeft_(dice) {
    SetHost(this);
    SetRandom(this);
  }
  ~FuzzHost() override {
    SetRandom(nullptr);
    SetHost(nullptr);
  }
  FuzzHost(const FuzzHost&) = delete;
  FuzzHost& operator=(const FuzzHost&) = delete;

  void ShowMessage(const Text&, const Text&) override { ++messages; }
  void Yield() override {
    if (--yieldsLeft_ < 0) throw BudgetSpent{};
  }
  double SecondsSinceMidnight() override { return 45296.5; }
  void Reseed(float) override {}
  void DrawUniform(float* out, std::size_t n) override {
    diceLeft_ -= static_cast<long>(n);
    if (diceLeft_ < 0) throw BudgetSpent{};
    for (std::size_t i = 0; i < n; ++i) out[i] = generator_.NextUniform();
  }

  // Every window's text goes to `printed`, in the order it was handed over.
  std::unique_ptr<OutputWindow> OpenOutputWindow(const Text&) override {
    return std::make_unique<PrintedWindow>(printed);
  }

  // The generator's next word: two runs that drew the same uniform values agree on it.
  std::uint64_t NextWord() { return generator_.Next(); }

  long messages = 0;
  Text printed;

 private:
  long yieldsLeft_;
  long diceLeft_;
  Generator generator_{7};
};

// Splits a fuzz input at its first NUL byte: what stands before it, and what follows it.
inline std::pair<std::string_view, std::string_view> SplitAtNul(std::string_view input) {
  const std::size_t nul = input.find('\0');
  if (nul == std::string_view::npos) return {input, {}};
  return {input.substr(0, nul), input.substr(nul + 1)};
}

}  // namespace zorvane::fuzz
