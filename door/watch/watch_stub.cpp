// Placeholder until time accounting, the status line and the chat land.
#include "door/watch/chat.h"
#include "door/watch/status_line.h"
#include "door/watch/time_accounting.h"

namespace door {
void TimeDifference(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int16_t& hours, std::int16_t& minutes, std::int16_t& seconds) {
  hours = minutes = seconds = 0;
}
std::uint16_t MinutesUsed() { return 0; }
std::int16_t MinutesLeft() { return 120; }
void PutStatusText(std::uint8_t, std::uint8_t, const common::Text&, std::uint8_t, std::uint8_t) {}
void UpdateStatusLine() {}
void SysopChat() {}
}  // namespace door
