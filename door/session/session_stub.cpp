// Placeholder until the session start, configuration and drop files land: a local
// session with the door kit's defaults.
#include "door/session/config.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/session/session_start.h"
#include "platform/machine.h"

namespace door {
void InitDoorDefaults() {
  session.ComPort = 1;
  session.AnsiForeground = 15;
  session.StatusLineEnabled = true;
  session.StatusForeground = 14;
  session.StatusBackground = 5;
  // CheckInactivity turns this into 300 seconds; a 0 would end the session at its first check.
  session.InactivityMinutes = 5;
  session.ConfigFileName = "door.cfg";
}
void StartDoorSession() {
  // Keeps colour changes and key polling away from the FOSSIL driver, so no port has to be opened.
  session.LocalMode = true;
  session.NodeNumber = 1;
  session.GraphicsMode = 3;
  session.AnsiEnabled = true;
  session.TimeLimitMinutes = 120;
  session.CurrentForeground = 7;
  // Clears before the window shrinks to 24 rows, so a full-size window has row 25 blanked too.
  platform::Screen().ClearWindow();
  platform::Screen().SetWindow(1, 1, 80, 24);
}
void FatalDoorError(const common::Text& message) {
  platform::Screen().WriteLine(message.View());
  // Must not return, as the header declares this function noreturn.
  platform::Halt(1);
}
// StartDoorSession above installs no exit procedure and opens no port, so there is nothing to
// undo.
void DoorExitHandler() {}
void RestoreCursorShape() {}
void ReadDoorConfig() {}
void ParseSwitches() {}
void LoadDropFile() {}
void ReadDoorSys() {}
void ReadDorinfo() {}
void LocalLogon() {}
}  // namespace door
