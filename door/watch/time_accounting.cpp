// Minutes used and left since the session started, on the session clock: the
// design's clock-time arithmetic with its midnight wrap, fed a time of day that a
// step of the wall clock never moves.
#include "door/watch/time_accounting.h"

#include "door/session/door_session.h"
#include "door/session/session_clock.h"

namespace door {

namespace {

constexpr std::int32_t kHoursPerDay = 24;
constexpr std::int32_t kSecondsPerHour = 3600;
constexpr std::int32_t kSecondsPerMinute = 60;
constexpr std::int32_t kMinutesPerHour = 60;

// Seconds of a clock time, wrapping like the 32-bit arithmetic of the original
// machine instead of overflowing.
std::uint32_t ClockSeconds(std::int32_t hour, std::int32_t minute, std::int32_t second) {
  return static_cast<std::uint32_t>(hour) * kSecondsPerHour + static_cast<std::uint32_t>(minute) * kSecondsPerMinute +
         static_cast<std::uint32_t>(second);
}

}  // namespace

// The time from the earlier to the later clock time; a smaller later hour means
// the session has passed midnight once. Only the hours are compared.
void TimeDifference(std::int32_t later_hour, std::int32_t later_minute, std::int32_t later_second,
                    std::int32_t earlier_hour, std::int32_t earlier_minute, std::int32_t earlier_second,
                    std::int16_t& hours, std::int16_t& minutes, std::int16_t& seconds) {
  if (later_hour < earlier_hour) later_hour = static_cast<std::int32_t>(static_cast<std::uint32_t>(later_hour) + kHoursPerDay);
  std::int32_t d = static_cast<std::int32_t>(ClockSeconds(later_hour, later_minute, later_second) -
                                             ClockSeconds(earlier_hour, earlier_minute, earlier_second));
  hours = static_cast<std::int16_t>(d >= kSecondsPerHour ? d / kSecondsPerHour : 0);
  d -= (d / kSecondsPerHour) * kSecondsPerHour;  // truncating: a negative D keeps its sign
  minutes = static_cast<std::int16_t>(d >= kSecondsPerMinute ? d / kSecondsPerMinute : 0);
  d -= (d / kSecondsPerMinute) * kSecondsPerMinute;
  seconds = static_cast<std::int16_t>(d);
}

// Whole minutes since the session started; the seconds are dropped.
std::uint16_t MinutesUsed() {
  const platform::TimeOfDay now = SessionTime();
  std::int16_t hours = 0, minutes = 0, seconds = 0;
  TimeDifference(now.hour, now.minute, now.second, session.StartHour, session.StartMinute, session.StartSecond, hours,
                 minutes, seconds);
  return static_cast<std::uint16_t>(kMinutesPerHour * hours + minutes);
}

// The session's seconds run on one a second, so its minute turns when they reach 60.
// A clock behind the start (a negative difference) keeps the minutes at 0 for longer
// than any answer given here: answering early only wakes an idle node once more.
std::int32_t SecondsToNextMinute() {
  const platform::TimeOfDay now = SessionTime();
  std::int16_t hours = 0, minutes = 0, seconds = 0;
  TimeDifference(now.hour, now.minute, now.second, session.StartHour, session.StartMinute, session.StartSecond, hours,
                 minutes, seconds);
  if (seconds < 0) return 1;
  return kSecondsPerMinute - seconds;
}

// The allowance minus the minutes used; negative once the allowance is exceeded.
std::int16_t MinutesLeft() { return static_cast<std::int16_t>(session.TimeLimitMinutes - MinutesUsed()); }

}  // namespace door
