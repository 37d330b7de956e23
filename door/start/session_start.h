// Bringing the door session up and taking it down: the start-up wiring that ties the
// session record, the door terminal and the session watch together.
#pragma once

namespace door {

// The door kit's defaults, before any shell code runs.
void InitDoorDefaults();
// Exit handler, configuration, drop file, port, colours, status line, and the key
// wait's hook set.
void StartDoorSession();
// Reads the configured drop file or runs the local log-on; COM1 becomes port 0.
void LoadDropFile();
// The local log-on: the sysop types the name to use, and the session runs without
// a serial port.
void LocalLogon();
// Runs at every end: resets the caller's colours, flushes and releases the port,
// restores the cursor shape, reinstalls the previous exit procedure.
void DoorExitHandler();

}  // namespace door
