// The door's own time of day, which everything it times by the clock reads (minutes
// used, the inactivity stamp): the local clock read once when the door kit starts,
// then run on by the steady clock's whole seconds. A step of the wall clock in
// either direction or a change of the zone's offset never moves it, so no limit
// jumps; on a clock that is never set it keeps the local clock's time to within
// a second (its seconds turn with the steady clock's, which the idle release
// sleeps by).
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace door {

// Reads the local clock once: the session clock starts from its time of day now.
void StartSessionClock();
// The session clock's time of day, hundredths 0.
platform::TimeOfDay SessionTime();
// The session clock's time of day in seconds since midnight, 0 to 86399.
std::int32_t SessionSecondsSinceMidnight();

}  // namespace door
