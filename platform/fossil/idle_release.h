// The driver's side of the 2Fh AX=1680h release, for the host services.
#pragma once

#include <cstdint>

namespace platform::fossil {

// Pushes out caller output, draws the local screen, and when nothing was written
// or read since the previous release, waits for a byte from either side, a signal,
// or the start of the second due_seconds from the clock's current one (0: no wait),
// whichever comes first; a key sequence the local keyboard holds bounds it too.
void IdleRelease(std::int32_t due_seconds);

}  // namespace platform::fossil
