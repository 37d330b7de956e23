// The exit procedure that leaves the caller's terminal, the port and the local
// cursor clean for the BBS at every end of the program.
#include <string>

#include "door/session/door_session.h"
#include "door/start/session_start.h"
#include "door/terminal/cursor_shape.h"
#include "door/watch/status_line.h"
#include "door/watch/time_accounting.h"
#include "host/fossil.h"
#include "platform/exit_chain.h"
#include "platform/system_log.h"

namespace door {

namespace {
constexpr char kResetAttributes[] = "\x1b[0m";
constexpr int kSetUpFailureCode = 1;

// The session's end for the log: node, caller, how it ended and the minutes used.
void LogSessionEnd() {
  const std::string node = "Node " + std::to_string(session.NodeNumber) + ": ";
  if (platform::HaltCode() == kSetUpFailureCode) {
    platform::LogLine(node + "the door ended with a set-up error.");
    return;
  }
  const std::string caller = session.UserFullName.Empty() ? std::string("the caller") : session.UserFullName.Str();
  platform::LogLine(node + "the session of " + caller + (session.LocalMode ? " (local)" : "") +
                    " ended with exit code " + std::to_string(platform::HaltCode()) + " after " +
                    std::to_string(MinutesUsed()) + " minutes.");
}
}  // namespace

// Resets the caller's attributes and releases the port in a remote session, restores
// the cursor, blanks the status row (so the local terminal's cursor ends on a blank
// row, not on the status line) and hands the chain on to the procedure installed
// before this one.
void DoorExitHandler() {
  LogSessionEnd();
  if (!session.LocalMode) {
    host::FossilWrite(session.ComPort, kResetAttributes);
    host::FossilFlushOutput(session.ComPort);
    host::FossilDeinit(session.ComPort);
  }
  RestoreCursorShape();
  ClearStatusLine();
  platform::SetExitProcedure(session.SavedExitProc);
}

}  // namespace door
