// The BBS's drop file (DOOR.SYS, DORINFOn.DEF or DOOR32.SYS), or a local log-on.
#pragma once

#include "common/text.h"

namespace door {

void LoadDropFile();
void ReadDoorSys();
void ReadDorinfo();
void ReadDoor32Sys();
void LocalLogon();
// The DOS path of the drop file the configuration names; empty for a local log-on.
common::Text DropFileName();

}  // namespace door
