// Key input from both sides while the carrier, the inactivity limit, the sysop's
// hot keys and the periodic status refresh are watched.
#pragma once

#include <cstdint>

namespace door {

// A key is waiting on either side (the pending key does not count).
bool KeyAvailable();
// Waits for one key from either side.
void GetKey(std::uint8_t& key);
// Stamps LastActivitySeconds with the clock's seconds since midnight.
void MarkActivity();
// Seconds since the last stamp, with one midnight wrap.
std::int32_t SecondsSinceActivity();
// Ends the program when no key has come for InactivityMinutes minutes.
void CheckInactivity();
// Waits about ms milliseconds without taking a key, while the carrier, a request to
// end, the inactivity limit and the time limit are watched as GetKey watches them
// (each can end the program here).
void WatchedPause(std::uint32_t ms);

}  // namespace door
