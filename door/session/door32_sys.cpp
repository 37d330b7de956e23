// DOOR32.SYS: how the caller is connected and the handle of the channel the door
// inherited, the rate, the caller's real name, minutes left, emulation and node from
// its 11 lines. A remote caller's handle becomes COM1's channel.
#include <array>

#include "common/text_file.h"
#include "door/session/caller_notice.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/session/drop_file_rules.h"
#include "door/session/fatal_error.h"
#include "host/caller_handle.h"
#include "platform/dos/dos.h"

namespace door {

namespace {

using common::Text;

constexpr std::size_t kLineCount = 11;
constexpr std::size_t kCommTypeLine = 1;
constexpr std::size_t kHandleLine = 2;
constexpr std::size_t kRateLine = 3;
constexpr std::size_t kRealNameLine = 6;
constexpr std::size_t kMinutesLine = 9;
constexpr std::size_t kEmulationLine = 10;
constexpr std::size_t kNodeLine = 11;
// The file names no COM port: a remote caller is on COM1, FOSSIL port 0.
constexpr std::uint16_t kCallerComNumber = 1;
constexpr std::uint32_t kCallerPort = kCallerComNumber - 1;

using Door32Lines = std::array<Text, kLineCount>;

// Line number (from 1) of the file.
const Text& Line(const Door32Lines& lines, std::size_t number) { return lines[number - 1]; }

// Reads the file's first 11 lines, and no further; the number read, fewer when the
// file has fewer.
int ReadLines(platform::dos::File& file, Door32Lines& lines) {
  platform::dos::FileBytes bytes(file);
  common::TextLineReader reader(bytes);
  int read = 0;
  for (Text& line : lines) {
    if (reader.AtEnd()) return read;
    line = reader.ReadLine();
    ++read;
  }
  return read;
}

// The DOS path of the file.
Text Door32Path() { return session.DropFilePath + "DOOR32.SYS"; }

// Hands the caller's handle to the FOSSIL driver as COM1's channel; a handle that is
// not open, or that is open on no channel (a regular file, a folder, which nothing
// then writes to), ends the program (unless VORLASK_PORTS names COM1, which wins).
// The message shows the handle as a number, never the line's own bytes, which
// could be control characters that garble it.
void HandOverHandle(Door32Comm comm, const Text& handle_line) {
  using host::HandOverResult;
  const host::HandedOverLine line =
      comm == Door32Comm::kTelnet ? host::HandedOverLine::kTelnet : host::HandedOverLine::kSerial;
  const HandOverResult result = host::HandOverCallerHandle(kCallerPort, Door32Handle(handle_line), line);
  if (result == HandOverResult::kTaken || result == HandOverResult::kSettingWins) return;
  const std::string detail = LineDetail(Door32Path(), kHandleLine, handle_line);
  if (!common::IsNumberText(handle_line.View())) {
    FatalDoorError("HEY! DOOR32.SYS Line 2 (handle) is not a number!", detail);
  }
  const Text named = "HEY! DOOR32.SYS Line 2 names handle " + common::LongToText(common::TextToInt(handle_line));
  if (result == HandOverResult::kNoChannel) FatalDoorError(named + ", a file or folder, no channel!", detail);
  FatalDoorError(named + ", which is not open!", detail);
}

}  // namespace

// Reads DropFilePath + "DOOR32.SYS"; a file that cannot be opened, has fewer than 11
// lines, an unknown comm type, minutes that are not a number or a handle that is not
// open ends the program.
void ReadDoor32Sys() {
  const Text path = Door32Path();
  platform::dos::File file;
  if (file.OpenRead(path) != platform::dos::kOk) {
    FatalDoorError("HEY! DOOR32.SYS Can't be opened for input!", MissingFileDetail(path));
  }
  Door32Lines lines;
  const int read = ReadLines(file, lines);
  if (read < static_cast<int>(kLineCount)) {
    FatalDoorError("HEY! DOOR32.SYS Has fewer than 11 lines!", ShortFileDetail(path, read, kLineCount));
  }
  const Door32Comm comm = Door32CommOf(Line(lines, kCommTypeLine));
  if (comm == Door32Comm::kUnknown) {
    FatalDoorError("HEY! DOOR32.SYS Line 1 (comm type) is not 0, 1 or 2!",
                   LineDetail(path, kCommTypeLine, Line(lines, kCommTypeLine)));
  }
  if (!Door32MinutesGiven(Line(lines, kMinutesLine))) {
    FatalDoorError("HEY! DOOR32.SYS Line 9 (minutes left) is not a number!",
                   LineDetail(path, kMinutesLine, Line(lines, kMinutesLine)));
  }

  session.LocalMode = comm == Door32Comm::kLocal;
  session.ComPort = session.LocalMode ? 0 : kCallerComNumber;
  NoteCallerPort();
  session.BaudRate = static_cast<std::uint16_t>(common::TextToInt(Line(lines, kRateLine)));
  session.UserFullName = Line(lines, kRealNameLine);
  session.TimeLimitMinutes = DoorSysMinutes(Line(lines, kMinutesLine));
  session.GraphicsMode = Door32Graphics(Line(lines, kEmulationLine));
  if (!session.NodeSwitchGiven) session.NodeNumber = Door32Node(Line(lines, kNodeLine));

  if (!session.LocalMode) HandOverHandle(comm, Line(lines, kHandleLine));
}

}  // namespace door
