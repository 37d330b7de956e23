// A test fixture with the whole machine in memory: the 80 x 25 screen model, a
// fake keyboard, a manual clock, a recording speaker and a fake FOSSIL driver, a
// fresh session record and a program end that throws ProgramEnded instead of
// ending the test process, all in a fresh process state (ScopedProcessState) that
// the state before the test replaces again at its end.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "door/session/door_session.h"
#include "platform/clock.h"
#include "platform/console/keyboard.h"
#include "platform/console/text_screen.h"
#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/process_state.h"
#include "platform/speaker.h"
#include "tests/support/fake_fossil.h"

namespace testing_support {

class DoorFixture : public ::testing::Test {
 private:
  // Made first, so the parts below install themselves into the test's own state,
  // and gone last, with everything the test set in it.
  platform::ScopedProcessState process_state_;

 protected:
  DoorFixture();
  ~DoorFixture() override;

  // A remote ANSI session on COM1, window rows 1-24, light grey on black.
  void StartRemoteAnsiSession();
  // A local session (no FOSSIL), ANSI on.
  void StartLocalAnsiSession();

  // Starts the session clock at this time of day (the wall clock set to it first).
  void StartClockAt(std::uint16_t hour, std::uint16_t minute, std::uint16_t second);
  // Lets time pass until the session clock reads this time of day, the next day's
  // when it lies behind; both clocks move.
  void PassTimeTo(std::uint16_t hour, std::uint16_t minute, std::uint16_t second);

  // The text of screen row `row` (1-25), trailing blanks removed.
  std::string ScreenRow(int row) const;
  // Runs f and returns the exit code of the program end it caused, or -1 if none.
  template <typename F>
  int ExitCodeOf(F&& f) {
    try {
      f();
    } catch (const platform::ProgramEnded& e) {
      return e.exit_code;
    }
    return -1;
  }

  platform::TextScreen screen;
  platform::FakeKeyboard keyboard;
  platform::ManualClock clock;
  platform::RecordingSpeaker speaker;
  FakeFossil fossil;
};

}  // namespace testing_support
