// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// A die value through the roll request. The input is the die value, a NUL byte, and the script
// editor's text (run for "<current script>" or a value containing ".die").
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/core_state.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/scratch.h"
#include "script/roll_request.h"

namespace zorvane::fuzz {
namespace {

class Window final : public RollWindow {
 public:
  const Text& DieValueText() override { return dieValue; }
  void SetDieValueText(const Text& text) override { dieValue = text; }
  void AddDieValue(const Text& value) override {
    CurrentDieValueList().AddDieValue(value, CurrentSettings());
  }
  Text ScriptEditorText() override { return editor; }
  void ShowOutcome(const RollOutcome& outcome) override {
    result = outcome.caption;
    if (outcome.message) ShowMessage(outcome.caption);
  }

  Text dieValue, result = u"1", editor;
};

}  // namespace
}  // namespace zorvane::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zorvane::fuzz::ScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zorvane::OwnedState state;  // a fresh state for this input
  using namespace zorvane;
  const auto [dieValue, editor] =
      fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::Window window;
  window.dieValue = FromUtf8(dieValue);
  window.editor = FromUtf8(editor);
  {
    fuzz::FuzzHost host(20'000, 200'000);
    try {
      RollDieValue(window);
    } catch (const fuzz::BudgetSpent&) {
    }
  }
  fuzz::ClearScratch();
  return 0;
}
