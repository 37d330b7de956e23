// The key wait's hook set as the running session fills it: the session watch's
// chat, status line and next due moment, handed to the door terminal at start-up.
#pragma once

namespace door {

// Installs the session's hook set in the session record (StartDoorSession does, as
// its last step; a test of the key wait alone may too).
void InstallKeyHooks();

}  // namespace door
