#include "door/watch/time_accounting.h"

#include "tests/support/door_fixture.h"

namespace {

using testing_support::DoorFixture;

struct DifferenceCase {
  const char* name;
  std::int32_t later[3];
  std::int32_t earlier[3];
  std::int16_t hours, minutes, seconds;
};

// Whole hours, minutes and seconds; one midnight wrap decided by the hours alone;
// a clock set back within the hour gives a negative remainder in the seconds only.
TEST(TimeDifference, SplitsTheDifferenceIntoHoursMinutesSeconds) {
  const DifferenceCase cases[] = {
      {"same time", {10, 0, 0}, {10, 0, 0}, 0, 0, 0},
      {"just under an hour", {11, 0, 29}, {10, 0, 30}, 0, 59, 59},
      {"exactly an hour", {11, 0, 30}, {10, 0, 30}, 1, 0, 0},
      {"past midnight", {0, 10, 0}, {23, 50, 0}, 0, 20, 0},
      {"past midnight by hours", {1, 0, 5}, {22, 59, 0}, 2, 1, 5},
      // Same hour with a smaller minute is not a wrap: D = -595.
      {"clock set back in the hour", {10, 20, 5}, {10, 30, 0}, 0, 0, -55},
      {"set back under a minute", {10, 29, 58}, {10, 30, 0}, 0, 0, -2},
      {"set back whole minutes", {10, 20, 0}, {10, 30, 0}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::int16_t h = 99, m = 99, s = 99;
    door::TimeDifference(c.later[0], c.later[1], c.later[2], c.earlier[0], c.earlier[1], c.earlier[2], h, m, s);
    EXPECT_EQ(h, c.hours) << c.name;
    EXPECT_EQ(m, c.minutes) << c.name;
    EXPECT_EQ(s, c.seconds) << c.name;
  }
}

class MinutesTest : public DoorFixture {
 protected:
  void StartAt(std::uint16_t h, std::uint16_t m, std::uint16_t s) {
    StartClockAt(h, m, s);
    door::session.StartHour = h;
    door::session.StartMinute = m;
    door::session.StartSecond = s;
  }
};

// Minutes used drop the seconds and wrap once at midnight; minutes left go negative.
TEST_F(MinutesTest, UsedAndLeftFollowTheClock) {
  struct Case {
    std::uint16_t start[3];
    std::uint16_t now[3];
    std::uint16_t used;
  } cases[] = {
      {{23, 50, 0}, {0, 10, 0}, 20},
      {{10, 0, 30}, {10, 59, 59}, 59},
      {{10, 0, 30}, {11, 0, 29}, 59},
      {{10, 0, 30}, {11, 0, 30}, 60},
  };
  door::session.TimeLimitMinutes = 45;
  for (const auto& c : cases) {
    StartAt(c.start[0], c.start[1], c.start[2]);
    PassTimeTo(c.now[0], c.now[1], c.now[2]);
    EXPECT_EQ(door::MinutesUsed(), c.used) << c.now[0] << ":" << c.now[1] << ":" << c.now[2];
    EXPECT_EQ(door::MinutesLeft(), 45 - c.used);
  }
}

// A step of the wall clock, back or forward, by a second or a day, and a change of
// the zone's offset (an hour either way), moves no minute: the minutes follow the
// time that really passed. The design's clock arithmetic took a step back as a
// day gone by and a step forward as time used.
TEST_F(MinutesTest, StepsOfTheWallClockMoveNoMinute) {
  door::session.TimeLimitMinutes = 45;
  StartAt(10, 0, 0);
  clock.AdvanceSeconds(10 * 60);
  for (const std::int64_t step : {-1, -5, -3600, 3600, 6 * 60, 86400, -86400}) {
    clock.StepSeconds(step);
    EXPECT_EQ(door::MinutesUsed(), 10) << "after a step of " << step << " s";
  }
  clock.AdvanceSeconds(60);
  EXPECT_EQ(door::MinutesLeft(), 45 - 11) << "a real minute still counts";
}

}  // namespace
