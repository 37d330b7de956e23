// The BBS's drop file (DOOR.SYS or DORINFOn.DEF), or a local log-on.
#pragma once

namespace door {

void LoadDropFile();
void ReadDoorSys();
void ReadDorinfo();
void LocalLogon();

}  // namespace door
