// The BBS's drop file (DOOR.SYS, DORINFOn.DEF or DOOR32.SYS), or a local log-on.
#pragma once

namespace door {

void LoadDropFile();
void ReadDoorSys();
void ReadDorinfo();
void ReadDoor32Sys();
void LocalLogon();

}  // namespace door
