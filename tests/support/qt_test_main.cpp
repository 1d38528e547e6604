// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The main of the desktop test programs: a QApplication on the offscreen platform, and a fresh
// engine state for every test.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/fresh_state.h"

int main(int argc, char** argv) {
  // Also while CTest lists the tests: no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  zorvane::testing::UseFreshStatePerTest();
  return RUN_ALL_TESTS();
}
