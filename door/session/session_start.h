// Bringing the door session up and taking it down.
#pragma once

#include "common/text.h"

namespace door {

// The door kit's defaults, before any shell code runs.
void InitDoorDefaults();
// Exit handler, configuration, drop file, port, colours, status line.
void StartDoorSession();
// A set-up failure: light red on the local screen only, two-tone beeps, exit code 1.
[[noreturn]] void FatalDoorError(const common::Text& message);
// Runs at every end: resets the caller's colours, flushes and releases the port,
// restores the cursor shape, reinstalls the previous exit procedure.
void DoorExitHandler();
// The normal underline cursor (interrupt 10h, AH=01h, CX=0607h).
void RestoreCursorShape();

}  // namespace door
