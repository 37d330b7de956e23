// The BBS's drop file (DOOR.SYS, DORINFOn.DEF or DOOR32.SYS): its readers and its
// DOS path. Choosing between them and the local log-on is the session start's
// (door/start/session_start.h).
#pragma once

#include "common/text.h"

namespace door {

void ReadDoorSys();
void ReadDorinfo();
void ReadDoor32Sys();
// The DOS path of the drop file the configuration names; empty for a local log-on.
common::Text DropFileName();

}  // namespace door
