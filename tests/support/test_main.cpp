// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "support/fresh_state.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zorvane::testing::UseFreshStatePerTest();
  return RUN_ALL_TESTS();
}
