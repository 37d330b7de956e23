// The four-line configuration file and the command-line switches.
#pragma once

namespace door {

// Reads ConfigFileName; every failure ends the program. Calls ParseSwitches last.
void ReadDoorConfig();
// /D path, /L, /N node; later switches win; anything else is ignored.
void ParseSwitches();

}  // namespace door
