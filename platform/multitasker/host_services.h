// The multitasker services behind interrupts 15h, 21h and 2Fh.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::multitasker {

// Installs the multitasker services: no DESQview, Windows enhanced mode present,
// DOS version 7, and the 1680h release (push out caller output, draw the local
// screen, wait briefly for a byte from either side when nothing has happened).
void InstallHostServices();

// The program's next timed event, which it hands down before its releases: the
// steady clock's millisecond it is due at. An idle 1680h release sleeps until the
// start of that millisecond's second (no wait when that second has come), at most
// kLongestIdleSeconds, instead of waking every second; no moment (nullopt) puts the
// every-second wake back.
constexpr std::int32_t kLongestIdleSeconds = 60;
void SetNextDue(std::optional<std::uint64_t> steady_ms);

}  // namespace platform::multitasker
