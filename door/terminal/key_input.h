// Key input from both sides while the carrier, the inactivity limit, the sysop's
// hot keys and the periodic status refresh are watched.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace door {

// A key is waiting on either side (the pending key does not count). Nothing is
// drawn and nothing ends here.
bool KeyAvailable();
// The local half of KeyAvailable (the local keyboard only): what a display asks
// between the caller's key tests inside one run of bytes.
bool LocalKeyAvailable();
// Waits for one key from either side.
void GetKey(std::uint8_t& key);
// Keys typed ahead that went to a program and came back unread, as the bytes the
// program's terminal had: the caller's key decoder takes them before anything more
// from the line (in a local session the local keyboard's, before anything more from
// the sysop's terminal), as many as its queue holds.
void TakeBackKeys(std::string_view bytes);
// One pass of GetKey's wait, with the same watch (carrier, hot keys, inactivity, and
// the time slice and status line every 1000th pass); true with the key when one came,
// which counts as activity. A held-back scan code comes at once.
bool PollKey(std::uint8_t& key);
// Stamps LastActivitySeconds with the session clock's seconds since midnight.
void MarkActivity();
// Seconds since the last stamp, with one midnight wrap.
std::int32_t SecondsSinceActivity();
// One look at what ends a session, taking no key: a request to end, the carrier,
// the time limit (with the status line) and the inactivity limit.
void WatchSession();
// One look at what ends a session (as RetryWhileWatching looks), then the time
// slice given back: an idle node sleeps until a key, the running program's output
// or end, or its next timed event. No key is taken.
void IdleWhileWatching();
// Gives the time slice back as the key wait does, the moment the door next has
// something to do handed down to the idle release first.
void GiveTimeSlice();
// Ends the program when no key has come for InactivityMinutes minutes.
void CheckInactivity();
// The end CheckInactivity makes once the limit has passed: the message on both
// sides and exit code 0.
[[noreturn]] void EndForInactivity();
// Calls attempt until it gives true or about ms milliseconds have passed, trying again
// every retry_ms; meanwhile the carrier, a request to end, the inactivity limit and
// the time limit are watched as GetKey watches them (each can end the program here)
// and no key is taken. Whether an attempt succeeded.
bool RetryWhileWatching(std::uint32_t ms, std::uint32_t retry_ms, const std::function<bool()>& attempt);

}  // namespace door
