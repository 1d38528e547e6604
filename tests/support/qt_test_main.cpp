// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The main of the desktop test programs: a QApplication on the offscreen platform, and a fresh
// engine state for every test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "support/fresh_state.h"

int main(int argc, char** argv) {
  // Also while CTest lists the tests: no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The windows keep a roll log in the state folder: a folder of the tests' own.
  const QTemporaryDir state;
  qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  zorvane::testing::UseFreshStatePerTest();
  return RUN_ALL_TESTS();
}
