// Bringing the platform up for the real program: the machine's console, keyboard,
// clock and speaker, the command line, the drive map, the FOSSIL driver, the
// interrupt handlers, the end signals and the rules for the programs the door
// starts. A bad setting ends the program here with a clear message and exit code 1.
#pragma once

namespace platform {

void StartUp(int argc, char** argv);

}  // namespace platform
