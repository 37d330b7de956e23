// The FOSSIL driver stand-in behind interrupt 14h and the multitasker services
// behind 15h, 21h and 2Fh.
#pragma once

#include <string>
#include <string_view>

namespace platform::fossil {

// Reads the port map (a VORLASK_PORTS setting; empty means every port on standard
// input/output) and installs the interrupt 14h handler. False, with a message
// naming the setting, for a bad entry.
bool InstallDriver(std::string_view ports_setting, std::string& error);
// Installs the multitasker services: no DESQview, Windows enhanced mode present,
// DOS version 7, and the 1680h release (push out caller output, draw the local
// screen, wait briefly for a byte from either side when nothing has happened).
void InstallHostServices();
// Pushes out pending output and gives up after a few seconds without carrier (exit).
void ShutdownDriver();

}  // namespace platform::fossil
