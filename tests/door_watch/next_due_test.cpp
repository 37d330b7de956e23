#include "door/watch/next_due.h"

#include "door/start/session_hooks.h"
#include "door/terminal/key_input.h"
#include "door/watch/time_accounting.h"
#include "platform/process_state.h"
#include "tests/support/door_fixture.h"

namespace {

using testing_support::DoorFixture;

class NextDueTest : public DoorFixture {
 protected:
  void SetUp() override {
    StartRemoteAnsiSession();  // inactivity 5 minutes, 60 minutes allowed
    door::session.StatusLineEnabled = true;
  }
  void StartAt(std::uint16_t h, std::uint16_t m, std::uint16_t s) {
    door::session.StartHour = h;
    door::session.StartMinute = m;
    door::session.StartSecond = s;
    StartClockAt(h, m, s);
  }
  // What UpdateStatusLine leaves behind: the minutes left as it saw them.
  void StatusDrawn() { door::session.StatusMinutesLeft = door::MinutesLeft(); }
  bool InactivityDue() const { return door::SecondsSinceActivity() >= door::session.InactivityMinutes * 60; }

  // Walks the clock from one answer to the next, as an idle node's releases do, and
  // checks each answer is exact: nothing changes in any second before the one it
  // names, and something does in that one. The walk ends with the inactivity limit.
  void WalkToTheInactivityLimit(int expected_wakes) {
    int wakes = 0;
    while (!InactivityDue()) {
      if (door::session.StatusLineEnabled) StatusDrawn();
      const std::int32_t due = door::SecondsUntilDue();
      ASSERT_GT(due, 0) << "nothing is due yet";
      const std::int16_t shown = door::session.StatusMinutesLeft;
      for (std::int32_t k = 1; k < due; ++k) {
        clock.AdvanceSeconds(1);
        ASSERT_FALSE(InactivityDue()) << "the limit fell due " << due - k << " s before the answer";
        if (door::session.StatusLineEnabled) {
          ASSERT_EQ(door::MinutesLeft(), shown) << "a minute turned early";
        }
      }
      clock.AdvanceSeconds(1);
      const bool minute_turned = door::session.StatusLineEnabled && door::MinutesLeft() != shown;
      ASSERT_TRUE(minute_turned || InactivityDue()) << "the answer " << due << " named a second with nothing in it";
      ++wakes;
    }
    EXPECT_EQ(wakes, expected_wakes);
  }
};

// Activity 10 s into the session, a five-minute limit: the minute turns at 1:00, 2:00,
// ... 5:00 after the start, then the limit at 5:10; the walk also crosses midnight.
TEST_F(NextDueTest, EachAnswerNamesTheVerySecondSomethingFallsDue) {
  for (const auto& start : {std::array<std::uint16_t, 3>{10, 0, 30}, std::array<std::uint16_t, 3>{23, 58, 20}}) {
    StartAt(start[0], start[1], start[2]);
    clock.AdvanceSeconds(10);
    door::MarkActivity();
    door::session.StatusLineEnabled = true;
    WalkToTheInactivityLimit(6);
    // Without the status line only the limit is watched: one wake.
    StartAt(start[0], start[1], start[2]);
    door::MarkActivity();
    door::session.StatusLineEnabled = false;
    WalkToTheInactivityLimit(1);
  }
}

TEST_F(NextDueTest, WhatTheDoorAlreadyHasToDoIsDueAtOnce) {
  StartAt(12, 0, 0);
  door::MarkActivity();
  StatusDrawn();
  clock.AdvanceSeconds(15);
  ASSERT_EQ(door::SecondsUntilDue(), 45) << "the next minute of the session";

  struct Case {
    const char* name;
    void (*make)();
    void (*undo)();
  } cases[] = {
      {"a new count of minutes not drawn yet", [] { door::session.StatusMinutesLeft = 61; },
       [] { door::session.StatusMinutesLeft = door::MinutesLeft(); }},
      {"a redraw asked for", [] { door::session.StatusRedrawNeeded = true; },
       [] { door::session.StatusRedrawNeeded = false; }},
      {"the key the releasing pass found", [] { door::session.KeyInHand = true; },
       [] { door::session.KeyInHand = false; }},
      {"a held-back scan code", [] { door::session.PendingKeyValid = true; },
       [] { door::session.PendingKeyValid = false; }},
      {"a caller's key in the decoder",
       [] {
         const std::uint8_t k = 'x';
         door::session.CallerKeys.Feed(&k, 1, 0);
       },
       [] { door::session.CallerKeys.TakeKey(); }},
      {"a caller's sequence waiting for its rest",
       [] {
         const std::uint8_t esc = 0x1B;
         door::session.CallerKeys.Feed(&esc, 1, 0);
       },
       [] { door::session.CallerKeys = common::KeyDecoder(); }},
      {"a timed wait of the door's own", [] { door::session.InTimedWait = true; },
       [] { door::session.InTimedWait = false; }},
  };
  for (const auto& c : cases) {
    c.make();
    EXPECT_EQ(door::SecondsUntilDue(), 0) << c.name;
    c.undo();
    EXPECT_EQ(door::SecondsUntilDue(), 45) << "after " << c.name;
  }

  // Steps of the wall clock either way change no answer: the door times nothing by it.
  for (const std::int64_t step : {-1, -3600, 360, 86400}) {
    clock.StepSeconds(step);
    EXPECT_EQ(door::SecondsUntilDue(), 45) << "after a step of " << step << " s";
  }

  // The limit already passed.
  clock.AdvanceSeconds(300);
  EXPECT_EQ(door::SecondsUntilDue(), 0) << "the inactivity limit has passed";
}

// The platform reads the next due moment as a value the key wait hands down before
// it gives the time slice back: the first millisecond of the steady clock's second
// the answer names, however far into its second the clock is.
TEST_F(NextDueTest, EachReleaseHandsDownTheStartOfTheDueSecond) {
  StartAt(12, 0, 0);
  door::MarkActivity();
  StatusDrawn();
  clock.AdvanceSeconds(15);
  clock.AdvanceMs(700);
  door::GiveTimeSlice();
  EXPECT_FALSE(platform::State().next_due_ms.has_value()) << "no hook set: nothing is handed down";
  door::InstallKeyHooks();
  const std::uint64_t second = clock.SteadyMs() / 1000;
  door::GiveTimeSlice();
  EXPECT_EQ(platform::State().next_due_ms, (second + 45) * 1000) << "the session's next minute";
  door::session.PendingKeyValid = true;
  door::GiveTimeSlice();
  EXPECT_EQ(platform::State().next_due_ms, second * 1000) << "a key the door holds: due now";
}

}  // namespace
