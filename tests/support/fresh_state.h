// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Every test runs in a state of its own: made before the test's fixture, dropped after it.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "script/state.h"

namespace zorvane::testing {

class FreshStatePerTest final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { state_.emplace(); }
  void OnTestEnd(const ::testing::TestInfo&) override { state_.reset(); }

 private:
  std::optional<OwnedState> state_;
};

// Registers the listener; call from main after InitGoogleTest.
inline void UseFreshStatePerTest() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStatePerTest);
}

}  // namespace zorvane::testing
