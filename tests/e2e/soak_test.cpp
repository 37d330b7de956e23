// Long runs with the real binary, left out of the default test run (label soak):
// 50 MB of hostile bytes from the caller, a caller whose terminal never reads,
// which only the driver's send timeout (30 seconds) can end, a caller who never
// types, whom the five-minute inactivity limit ends, and a session whose wall clock
// is stepped every few seconds for minutes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/hostile_input.h"
#include "tests/e2e/remote_session.h"
#include "tests/e2e/stepped_clock.h"

namespace {

using e2e::Door;
using e2e::FloodKind;

constexpr std::size_t kFloodBytes = std::size_t{50} << 20;
constexpr Door::Duration kAnswerWithin(10000);
// The driver's send timeout and its exit flush bound, with room to spare.
constexpr Door::Duration kSendTimeoutEnds(45000);

struct LongFlood {
  const char* name;
  bool in_chat;
  FloodKind kind;
};

class SoakFlood : public e2e::RemoteSession, public ::testing::WithParamInterface<LongFlood> {};

TEST_P(SoakFlood, DoorGoesOnOrEndsCleanlyWithBoundedMemory) {
  const LongFlood f = GetParam();
  options.telnet = f.kind == FloodKind::kTelnetCommands;
  LogOn();
  if (f.in_chat) {
    door.SysopType("\x1b" "c");  // Alt-C on the sysop's terminal
    ASSERT_TRUE(door.WaitCaller("You are now in CHAT")) << door.CallerOutput();
  }
  const std::string bytes = e2e::HostileBytes(f.kind, kFloodBytes, f.in_chat ? "\x1b" : "");
  const std::size_t sent = door.CallerFlood(bytes);
  std::printf("sent %zu of %zu hostile bytes\n", sent, bytes.size());
  ExpectGoesOnOrEndsCleanly(kAnswerWithin);
}

INSTANTIATE_TEST_SUITE_P(Soak, SoakFlood,
                         ::testing::Values(LongFlood{"RandomAtPrompt", false, FloodKind::kRandom},
                                           LongFlood{"RandomInChat", true, FloodKind::kRandom},
                                           LongFlood{"TelnetCommandsAtPrompt", false, FloodKind::kTelnetCommands}),
                         [](const ::testing::TestParamInfo<LongFlood>& param_info) {
                           return std::string(param_info.param.name);
                         });

class NeverReadingCaller : public e2e::RemoteSession {};

// The caller's terminal takes nothing during a long listing: the door must not wait
// for ever; after the send timeout the line counts as dropped.
TEST_F(NeverReadingCaller, SendTimeoutEndsTheSession) {
  e2e::FillDirectory(drive, "DOORS/BIG", 5000);
  options.small_caller_buffers = true;
  LogOn();
  door.CallerStopsReading();
  door.CallerType("dir big\r");
  const int code = door.WaitExit(kSendTimeoutEnds);
  std::printf("peak memory of the door: %ld KiB\n", door.PeakMemoryKiB());
  ExpectCleanEnd(code, 0, true);
}

class SilentCaller : public e2e::RemoteSession {};

// The idle node sleeps between the minutes of its status line, and still ends the
// session in the very second the limit falls due: five minutes after the prompt.
TEST_F(SilentCaller, TheInactivityLimitEndsTheSessionInItsSecond) {
  const auto whole_second = [](std::chrono::milliseconds t) { return std::chrono::floor<std::chrono::seconds>(t); };
  const std::chrono::milliseconds launched = e2e::BootTime();
  LogOn();
  const std::chrono::milliseconds prompted = e2e::BootTime();  // the prompt's key wait began in between
  ASSERT_TRUE(door.WaitCaller("minutes - quitting!", Door::Duration(320000))) << door.CallerOutput();
  const std::chrono::milliseconds ended = e2e::BootTime();
  EXPECT_GE(ended, whole_second(launched) + std::chrono::minutes(5));
  EXPECT_LT(ended, whole_second(prompted) + std::chrono::minutes(5) + std::chrono::milliseconds(500));
  EXPECT_EQ(door.WaitExit(Door::Duration(5000)), 0);
}

class SteppedClockSoak : public e2e::SteppedClockSession {
 protected:
  // The minutes left the status row may show now: the session started between the
  // launch and the first prompt, and the row is redrawn at the door's last wake.
  void ExpectMinutesOfRealTime(std::chrono::milliseconds launched, std::chrono::milliseconds prompted) {
    using std::chrono::minutes;
    const std::chrono::milliseconds now = e2e::BootTime();
    const int shown = MinutesShown();
    const auto fewest = 30 - static_cast<int>(std::chrono::floor<minutes>(now - launched).count());
    const auto most = 30 - static_cast<int>(std::chrono::floor<minutes>(now - std::chrono::seconds(1) - prompted).count());
    EXPECT_GE(shown, fewest);
    EXPECT_LE(shown, most);
  }
};

// Three and a half minutes in which the wall clock is stepped every five seconds,
// back and forward by a second up to a day, and set across both summer-time changes
// of Europe/Berlin, the caller typing at every other step: the session never ends,
// and the minutes left always follow the real time gone by.
TEST_F(SteppedClockSoak, StepsEveryFewSecondsEndNoSessionAndMinutesFollowRealTime) {
  const std::chrono::milliseconds launched = e2e::BootTime();
  LogOn();
  const std::chrono::milliseconds prompted = e2e::BootTime();
  const long steps[] = {-1, 290, -5, -3600, 360, 86400, -86400, 3600, -290, 1};
  for (int round = 0; round < 42 && !HasFatalFailure(); ++round) {
    if (round % 7 == 3) {
      SetWallClock(2027, 10, 31, 0, 59, 57);  // into winter time
    } else if (round % 7 == 6) {
      SetWallClock(2027, 3, 28, 0, 59, 57);  // into summer time
    } else {
      StepWallClock(steps[round % 10]);
    }
    WakeDoorFor(std::chrono::milliseconds(5000));
    ExpectNoEnding();
    ASSERT_TRUE(door.Running()) << "round " << round << ": " << door.CallerOutput();
    ExpectMinutesOfRealTime(launched, prompted);
    if (round % 2 == 1) {
      ASSERT_TRUE(CallerStillServed()) << "round " << round;
    }
  }
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

}  // namespace
