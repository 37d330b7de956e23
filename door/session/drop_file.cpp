// Choosing the drop file reader, and turning the COM number into the FOSSIL port.
#include "door/session/drop_file.h"

#include "door/session/config.h"
#include "door/session/door_session.h"
#include "common/text.h"

namespace door {

// Reads the configured drop file or runs the local log-on; COM1 becomes port 0.
void LoadDropFile() {
  session.BaudRate = 0;
  switch (session.DropFileType) {
    case kDropFileLocal:
      LocalLogon();
      break;
    case kDropFileDoorSys:
      ReadDoorSys();
      break;
    case kDropFileDorinfo:
      ReadDorinfo();
      break;
    case kDropFileDoor32Sys:
      ReadDoor32Sys();
      break;
    default:
      break;
  }
  // COM0 (a local caller) wraps to 65535.
  session.ComPort = static_cast<std::uint16_t>(session.ComPort - 1);
  if (session.NodeNumber == 0) session.NodeNumber = 1;
}

// The DOS path of the drop file line 3 of the configuration names; empty for LOCAL.
common::Text DropFileName() {
  switch (session.DropFileType) {
    case kDropFileDoorSys:
      return session.DropFilePath + "DOOR.SYS";
    case kDropFileDorinfo:
      return session.DropFilePath + "DORINFO" + common::IntToText(session.NodeNumber) + ".DEF";
    case kDropFileDoor32Sys:
      return session.DropFilePath + "DOOR32.SYS";
    default:
      return common::Text();
  }
}

}  // namespace door
