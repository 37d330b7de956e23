// DOOR.SYS: port, rate, name, minutes left and terminal type from lines 1 to 20.
#include "common/text_file.h"
#include "door/session/caller_notice.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/session/drop_file_rules.h"
#include "door/session/fatal_error.h"
#include "platform/dos/dos.h"

namespace door {

namespace {
constexpr int kPortLine = 1;
constexpr int kRateLine = 5;
constexpr int kNameLine = 10;
constexpr int kMinutesLine = 19;
constexpr int kGraphicsLine = 20;
// Line 21, the caller's page length, is read where the file has it: the rows of the
// caller's screen when nothing better tells them.
constexpr std::int32_t kFewestScreenRows = 2;
constexpr std::int32_t kMostScreenRows = 255;

// Line 21 is read no further than this: a number and its line end.
constexpr int kMostScreenLineBytes = 16;

// A file's bytes, ended a given number of bytes after the point it is told to, so
// that a drop file of any size is read only as far as its lines are needed.
class LimitedBytes final : public common::ByteSource {
 public:
  explicit LimitedBytes(common::ByteSource& source) : source_(source) {}
  int NextByte() override {
    if (left_ == 0) return -1;
    if (left_ > 0) --left_;
    return source_.NextByte();
  }
  void EndAfter(int bytes) { left_ = bytes; }

 private:
  common::ByteSource& source_;
  int left_ = -1;  // no end of its own yet
};

// The page length of line 21 as screen rows; 0 for a line out of range.
std::uint16_t ScreenRowsOf(const common::Text& line) {
  const std::int32_t rows = common::TextToInt(line);
  return rows >= kFewestScreenRows && rows <= kMostScreenRows ? static_cast<std::uint16_t>(rows) : 0;
}
}  // namespace

// Reads DropFilePath + "DOOR.SYS" line by line as far as line 20, and line 21's page
// length where there is one; a file that cannot be opened, has fewer than 20 lines
// or no number on line 19 ends the program.
void ReadDoorSys() {
  const common::Text name = session.DropFilePath + "DOOR.SYS";
  platform::dos::File file;
  if (file.OpenRead(name) != platform::dos::kOk) {
    FatalDoorError("HEY! DOOR.SYS Can't be opened for input!", MissingFileDetail(name));
  }
  platform::dos::FileBytes file_bytes(file);
  LimitedBytes bytes(file_bytes);
  common::TextLineReader reader(bytes);
  for (int number = 1; number <= kGraphicsLine; ++number) {
    if (reader.AtEnd()) {
      FatalDoorError("HEY! DOOR.SYS Has fewer than 20 lines!", ShortFileDetail(name, number - 1, kGraphicsLine));
    }
    common::Text line = reader.ReadLine();
    switch (number) {
      case kPortLine:
        session.ComPort = DoorSysComNumber(line);
        session.LocalMode = session.ComPort == 0;
        NoteCallerPort();
        break;
      case kRateLine:
        session.BaudRate = static_cast<std::uint16_t>(common::TextToInt(line));
        break;
      case kNameLine:
        session.UserFullName = line;
        break;
      case kMinutesLine:
        if (!DoorSysMinutesValid(line)) {
          FatalDoorError("HEY! DOOR.SYS Line 19 (minutes left) is not a number!", LineDetail(name, number, line));
        }
        session.TimeLimitMinutes = DoorSysMinutes(line);
        break;
      case kGraphicsLine:
        session.GraphicsMode = DoorSysGraphics(line);
        break;
      default:
        break;
    }
  }
  bytes.EndAfter(kMostScreenLineBytes);
  session.DropFileScreenRows = reader.AtEnd() ? 0 : ScreenRowsOf(reader.ReadLine());
}

}  // namespace door
