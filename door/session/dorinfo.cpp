// DORINFOn.DEF: port, rate, name, terminal type and minutes left from lines 1 to 12.
#include "common/text_file.h"
#include "door/session/caller_notice.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/session/drop_file_rules.h"
#include "door/session/fatal_error.h"
#include "platform/dos/dos.h"

namespace door {

namespace {
constexpr int kPortLine = 4;
constexpr int kRateLine = 5;
constexpr int kFirstNameLine = 7;
constexpr int kLastNameLine = 8;
constexpr int kGraphicsLine = 10;
constexpr int kMinutesLine = 12;
}  // namespace

// Reads DropFilePath + "DORINFOn.DEF" for the node line by line as far as line 12;
// a file that cannot be opened, has fewer than 12 lines or no number on line 12
// ends the program.
void ReadDorinfo() {
  const common::Text name = "DORINFO" + common::IntToText(session.NodeNumber) + ".DEF";
  const common::Text path = session.DropFilePath + name;
  platform::dos::File file;
  if (file.OpenRead(path) != platform::dos::kOk) {
    FatalDoorError("HEY! " + name + " Can't be opened for input!", MissingFileDetail(path));
  }
  session.LocalMode = false;
  common::Text first_name;
  common::Text last_name;
  platform::dos::FileBytes bytes(file);
  common::TextLineReader reader(bytes);
  for (int number = 1; number <= kMinutesLine; ++number) {
    if (reader.AtEnd()) FatalDoorError("HEY! " + name + " Has fewer than 12 lines!", ShortFileDetail(path, number - 1, kMinutesLine));
    common::Text line = reader.ReadLine();
    switch (number) {
      case kPortLine:
        session.ComPort = DorinfoComNumber(line);
        if (session.ComPort == 0) session.LocalMode = true;
        NoteCallerPort();
        break;
      case kRateLine: {
        DorinfoRate rate = DorinfoRateOf(line);
        session.BaudRate = rate.baud_rate;
        if (rate.local) session.LocalMode = true;
        NoteCallerPort();
        break;
      }
      case kFirstNameLine:
        first_name = line;
        break;
      case kLastNameLine:
        last_name = line;
        break;
      case kGraphicsLine:
        session.GraphicsMode = DorinfoGraphics(line);
        break;
      case kMinutesLine:
        if (!DorinfoMinutesValid(line)) {
          FatalDoorError("HEY! " + name + " Line 12 (minutes left) is not a number!", LineDetail(path, number, line));
        }
        session.TimeLimitMinutes = DorinfoMinutes(line);
        break;
      default:
        break;
    }
  }
  session.UserFullName = last_name.Empty() ? first_name : first_name + " " + last_name;
}

}  // namespace door
