// Minutes used and left since the session started, on the session clock, with
// one midnight wrap.
#pragma once

#include <cstdint>

namespace door {

void TimeDifference(std::int32_t later_hour, std::int32_t later_minute, std::int32_t later_second,
                    std::int32_t earlier_hour, std::int32_t earlier_minute, std::int32_t earlier_second,
                    std::int16_t& hours, std::int16_t& minutes, std::int16_t& seconds);
std::uint16_t MinutesUsed();
std::int16_t MinutesLeft();
// Seconds from the clock's current second to the one in which MinutesUsed next
// changes, or fewer (1) when the clock stands behind the session's start.
std::int32_t SecondsToNextMinute();

}  // namespace door
