// The door kit's tests' fixture: the machine fixture's in-memory machine with the
// recording FOSSIL handler as the caller's line, a fresh session record, and the
// sessions and session clock the door kit's tests start from.
#pragma once

#include <cstdint>

#include "door/session/door_session.h"
#include "testing/recording_fossil.h"
#include "tests/support/machine_fixture.h"

namespace testing_support {

class DoorFixture : public MachineFixture {
 protected:
  DoorFixture() { door::session = door::DoorSession{}; }

  // A remote ANSI session on COM1, window rows 1-24, light grey on black.
  void StartRemoteAnsiSession();
  // A local session (no FOSSIL), ANSI on.
  void StartLocalAnsiSession();

  // Starts the session clock at this time of day (the wall clock set to it first).
  void StartClockAt(std::uint16_t hour, std::uint16_t minute, std::uint16_t second);
  // Lets time pass until the session clock reads this time of day, the next day's
  // when it lies behind; both clocks move.
  void PassTimeTo(std::uint16_t hour, std::uint16_t minute, std::uint16_t second);

  vorlask_testing::RecordingFossil fossil;
};

}  // namespace testing_support
