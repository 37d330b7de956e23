// The multitasker services behind interrupts 15h, 21h and 2Fh.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::multitasker {

// Installs the multitasker services: no DESQview, Windows enhanced mode present,
// DOS version 7, and the 1680h release (push out caller output, draw the local
// screen, wait briefly for a byte from either side when nothing has happened).
void InstallHostServices();

// The program's next timed event, asked at every 1680h release: whole seconds from
// the clock's current second to the one it is due in (0: the current one, so no
// wait). An idle release then sleeps until the start of that second, at most
// kLongestIdleSeconds, instead of waking every second; an empty function puts the
// every-second wake back.
constexpr std::int32_t kLongestIdleSeconds = 60;
void SetNextDue(std::function<std::int32_t()> seconds_until_due);

}  // namespace platform::multitasker
