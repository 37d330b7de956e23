// The driver's side of the 2Fh AX=1680h release, for the host services.
#pragma once

namespace platform::fossil {

// Pushes out caller output, draws the local screen, and when nothing was written
// or read since the previous release, waits (bounded) for a byte from either side.
void IdleRelease();

}  // namespace platform::fossil
