// Steps of the wall clock and the summer-time changes while a caller is on: the door
// times its limits on the steady clock, so no step ends a session and the minutes
// left on the status row follow real time only. The fault pinned down: every node
// said "No activity in 5 minutes - quitting!" within seconds of a step back by one
// second, a step forward past five minutes, or the zone's change of offset.
#include <gtest/gtest.h>

#include "tests/e2e/stepped_clock.h"

namespace {

using e2e::SteppedClockSession;

struct Step {
  const char* name;
  long seconds;
};

class WallClockStep : public SteppedClockSession, public ::testing::WithParamInterface<Step> {};

TEST_P(WallClockStep, EndsNoSessionAndMovesNoMinute) {
  LogOn();
  ASSERT_EQ(MinutesShown(), 30);
  StepWallClock(GetParam().seconds);
  WakeDoorFor(std::chrono::milliseconds(1500));
  ExpectNoEnding();
  EXPECT_EQ(MinutesShown(), 30) << "a step of the wall clock is no time used";
  EXPECT_TRUE(CallerStillServed()) << door.CallerOutput();
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, WallClockStep,
                         ::testing::Values(Step{"BackOneSecond", -1}, Step{"BackFiveSeconds", -5},
                                           Step{"BackOneHour", -3600}, Step{"ForwardSixMinutes", 6 * 60},
                                           Step{"ForwardOneDay", 86400}),
                         [](const auto& step) { return std::string(step.param.name); });

// Europe/Berlin leaves summer time at 01:00 UTC on 31 October 2027 (03:00 CEST
// becomes 02:00 CET) and enters it at 01:00 UTC on 28 March 2027 (02:00 CET becomes
// 03:00 CEST): the session runs across both with the wall clock running on.
TEST_F(SteppedClockSession, SummerTimeChangesInEuropeBerlinEndNoSession) {
  SetWallClock(2027, 10, 31, 0, 59, 58);
  LogOn();
  ASSERT_EQ(MinutesShown(), 30);
  WakeDoorFor(std::chrono::milliseconds(3500));
  ExpectNoEnding();
  SetWallClock(2027, 3, 28, 0, 59, 58);
  WakeDoorFor(std::chrono::milliseconds(3500));
  ExpectNoEnding();
  EXPECT_EQ(MinutesShown(), 30);
  EXPECT_TRUE(CallerStillServed()) << door.CallerOutput();
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

}  // namespace
