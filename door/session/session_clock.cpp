// The session clock: the local time of day taken once, moved on by the steady clock.
#include "door/session/session_clock.h"

#include "door/session/door_session.h"
#include "platform/machine.h"

namespace door {

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::int32_t kSecondsPerHour = 3600;
constexpr std::int32_t kSecondsPerMinute = 60;
constexpr std::uint64_t kMsPerSecond = 1000;

// Whole seconds of the steady clock.
std::uint64_t SteadySeconds() { return platform::SystemTime().SteadyMs() / kMsPerSecond; }

}  // namespace

// The local time of day in whole seconds beside the steady clock's second.
void StartSessionClock() {
  const platform::TimeOfDay now = platform::SystemTime().Now();
  session.ClockStartSeconds = static_cast<std::int32_t>(now.hour) * kSecondsPerHour +
                              static_cast<std::int32_t>(now.minute) * kSecondsPerMinute +
                              static_cast<std::int32_t>(now.second);
  session.ClockStartSteadySeconds = SteadySeconds();
}

// The start's time of day plus the steady seconds since, around the day.
std::int32_t SessionSecondsSinceMidnight() {
  const std::uint64_t run = SteadySeconds() - session.ClockStartSteadySeconds;
  return static_cast<std::int32_t>((static_cast<std::uint64_t>(session.ClockStartSeconds) + run) % kSecondsPerDay);
}

// The same second as hour, minute and second.
platform::TimeOfDay SessionTime() {
  const std::int32_t s = SessionSecondsSinceMidnight();
  platform::TimeOfDay t;
  t.hour = static_cast<std::uint16_t>(s / kSecondsPerHour);
  t.minute = static_cast<std::uint16_t>(s / kSecondsPerMinute % kSecondsPerMinute);
  t.second = static_cast<std::uint16_t>(s % kSecondsPerMinute);
  return t;
}

}  // namespace door
