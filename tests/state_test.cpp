#include <gtest/gtest.h>

#include <thread>

#include "engine/calc.h"
#include "engine/settings.h"
#include "script/state.h"
#include "support/test_host.h"

namespace zorvane {
namespace {

// A worker thread owns a state of its own: what it changes and rolls leaves this thread's
// state alone, and its host draws its dice.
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
}

}  // namespace
}  // namespace zorvane
