// The four-line configuration file and the command-line switches.
#pragma once

#include <cstdint>

namespace door {

// DropFileType: which drop file the BBS writes, or a local log-on.
constexpr std::uint8_t kDropFileLocal = 1;
constexpr std::uint8_t kDropFileDoorSys = 2;
constexpr std::uint8_t kDropFileDorinfo = 3;
constexpr std::uint8_t kDropFileDoor32Sys = 4;

// Reads ConfigFileName; every failure ends the program. Calls ParseSwitches last.
void ReadDoorConfig();
// /D path, /L, /N node; later switches win; anything else is ignored.
void ParseSwitches();

}  // namespace door
