// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/calc.h"
#include "engine/settings.h"
#include "script/state.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

// A worker thread owns a state of its own: what it changes and rolls leaves this thread's
// state alone, and its own random source draws its dice.
TEST(State, EachThreadRollsInItsOwnState) {
  testing::TestHost host;
  CurrentSettings().DieType = u"10";
  double workerValue = 0;
  std::thread worker([&] {
    OwnedState own;
    testing::TestHost workerHost;
    workerHost.Faces(6, {5});
    Text expression = u"d";
    ExpandDice(expression);  // d6 here; the same draw on a d10 gives 8
    Text results;
    workerValue = Calc(expression, results);
    CurrentSettings().DieType = u"4";
  });
  worker.join();
  EXPECT_EQ(workerValue, 5);
  EXPECT_EQ(CurrentSettings().DieType, u"10");
  EXPECT_EQ(host.exhausted, 0);
}

TEST(State, ScopePutsThePreviousStateBackAndResetKeepsTheHost) {
  testing::TestHost host;
  State& outer = CurrentState();
  {
    State inner;
    StateScope scope(inner);
    EXPECT_EQ(&CurrentState(), &inner);
  }
  EXPECT_EQ(&CurrentState(), &outer);

  CurrentSettings().KeepNum = 3;
  RunFlags().breakFlag = true;
  ScriptMargin().width = 8;
  CurrentState().Reset();
  EXPECT_EQ(CurrentSettings().KeepNum, Settings{}.KeepNum);
  EXPECT_FALSE(RunFlags().breakFlag);
  EXPECT_EQ(ScriptMargin().width, 0u);
  EXPECT_EQ(&CurrentHost(), &host);
  EXPECT_EQ(&CurrentRandom(), static_cast<RandomSource*>(&host));
}

// A generator source mixes each reseed into its sequence; one told to ignore reseeds depends on
// its seed alone, as the odds estimates need. Without a source installed the state's own serves.
TEST(State, GeneratorSourcesReseedAsTold) {
  auto draws = [](RandomSource& random, bool reseed) {
    if (reseed) random.Reseed(0.0f);
    float u[4];
    random.DrawUniform(u, 4);
    return std::vector<float>(u, u + 4);
  };
  GeneratorSource plain(7), mixed(7), ignoring(7, Reseeding::Ignore);
  const std::vector<float> unreseeded = draws(plain, false);
  EXPECT_NE(draws(mixed, true), unreseeded);
  EXPECT_EQ(draws(ignoring, true), unreseeded);

  EXPECT_EQ(&CurrentRandom(), &CurrentEvaluateState().quietRandom);
  SetRandom(&plain);
  EXPECT_EQ(&CurrentRandom(), &plain);
  SetRandom(nullptr);
  EXPECT_EQ(&CurrentRandom(), &CurrentEvaluateState().quietRandom);
}

}  // namespace
}  // namespace zorvane
