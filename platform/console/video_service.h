// The BIOS video service behind interrupt 10h: the cursor shape (AH=01h).
#pragma once

namespace platform::console {

// Installs the interrupt 10h handler; it acts on the machine's screen.
void InstallVideoService();

}  // namespace platform::console
