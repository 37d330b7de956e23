// The multitasker services behind interrupts 15h, 21h and 2Fh.
#pragma once

namespace platform::multitasker {

// Installs the multitasker services: no DESQview, Windows enhanced mode present,
// DOS version 7, and the 1680h release (push out caller output, draw the local
// screen, wait briefly for a byte from either side when nothing has happened).
void InstallHostServices();

}  // namespace platform::multitasker
