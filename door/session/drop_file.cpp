// The DOS path of the drop file the configuration names.
#include "door/session/drop_file.h"

#include "common/text.h"
#include "door/session/config.h"
#include "door/session/door_session.h"

namespace door {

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
