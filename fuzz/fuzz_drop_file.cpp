// Fuzzes the drop file readers: ReadDoorSys and ReadDorinfo over arbitrary files on
// a temporary drive, and the line rules they apply (DOOR32.SYS's too; its reader has
// a target of its own). A local session is exactly a COM port of 0 (or, in DORINFO,
// a rate line that says so), the DOOR.SYS allowance follows its rule (more than 999
// gives 999), the graphics mode is one the session knows, the caller's name is the
// file's, and a missing file, or a broken one (too few lines, no number of minutes),
// ends the program with exit code 1.
//
// Input: byte 0 flags (bit 0: DORINFO rather than DOOR.SYS, bit 1: the file's name in
// lower case, bit 2: the file lies in C:\DROP and DropFilePath says so, bit 3: no file
// at all), byte 1 the node number, the rest the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "common/text.h"
#include "common/text_file.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/session/drop_file_rules.h"
#include "fuzz/fuzz_machine.h"
#include "platform/dos/dos.h"
#include "platform/interrupts.h"
#include "testing/recording_fossil.h"

namespace {

using common::Text;

struct DropRig {
  fuzz::Machine machine;
  fuzz::TempTree tree{"vorlask-fuzz-drop"};
  fuzz::fs::path drive = tree.Root() / "drive";
  fuzz::fs::path written;  // the drop file the last input wrote, removed before the next
  vorlask_testing::RecordingFossil caller;
  bool caller_told = false;  // the last input's set-up error asked to tell the caller

  DropRig() {
    machine.Install();
    fuzz::fs::create_directories(drive / "drop");
    fuzz::EnterDrives(drive, "C=" + drive.string());
    // A set-up error may tell the caller on the port the file has named: it asks the
    // driver to open the port, which this one refuses, so nothing follows.
    caller.present = false;
    caller.watch = [this](const platform::Registers& r) {
      if (r.ah() != 0x04) fuzz::Broken("a FOSSIL call while reading the drop file");
      caller_told = true;
    };
  }
};

// Line number (1-based) of the file as the text-file rules read it.
Text LineOf(std::string_view contents, int number) {
  common::TextLineReader reader(contents);
  Text line;
  for (int i = 1; i <= number; ++i) line = reader.ReadLine();
  return line;
}

// How many lines the text-file rules find, counting at most limit.
int LinesOf(std::string_view contents, int limit) {
  common::TextLineReader reader(contents);
  int lines = 0;
  while (lines < limit && !reader.AtEnd()) {
    reader.ReadLine();
    ++lines;
  }
  return lines;
}

// Whether the door can use the file: enough lines and a number of minutes where the
// minutes stand (DORINFO's with one leading blank and the trailing ones stripped).
bool UsableDropFile(std::string_view contents, bool dorinfo) {
  const int needed = dorinfo ? 12 : 20;
  if (LinesOf(contents, needed) < needed) return false;
  std::string minutes = LineOf(contents, dorinfo ? 12 : 19).Str();
  if (dorinfo) {
    if (!minutes.empty() && minutes[0] == ' ') minutes.erase(0, 1);
    while (!minutes.empty() && minutes.back() == ' ') minutes.pop_back();
  }
  return common::IsNumberText(minutes);
}

// The DOOR32.SYS rules on any one line, whose number by the number rule is value: a
// known comm type, a handle and given minutes are numbers; a handle is never below
// -1; ANSI exactly from emulation 1 up; the node is the number's low 8 bits.
void CheckDoor32Rules(const Text& line, std::int32_t value) {
  const bool number = common::IsNumberText(line.View());
  const door::Door32Comm comm = door::Door32CommOf(line);
  if (comm != door::Door32Comm::kUnknown) {
    fuzz::Require(number && value >= 0 && value <= 2, "DOOR32.SYS comm type known for a line that is not 0, 1 or 2");
  }
  const std::int32_t handle = door::Door32Handle(line);
  fuzz::Require(handle == (number && value >= 0 ? value : -1), "DOOR32.SYS handle not the line's number");
  fuzz::Require(door::Door32MinutesGiven(line) == number, "DOOR32.SYS minutes given for a line that is no number");
  const std::uint8_t g = door::Door32Graphics(line);
  fuzz::Require(g == 1 || g == 3 || g == 5, "DOOR32.SYS graphics mode not 1, 3 or 5");
  fuzz::Require((g >= 3) == (value >= 1), "DOOR32.SYS ANSI not exactly from emulation 1 up");
  fuzz::Require(door::Door32Node(line) == static_cast<std::uint8_t>(value), "DOOR32.SYS node not the low 8 bits");
}

// The pure rules on any one line.
void CheckRules(const Text& line) {
  // More than 999 gives 999, anything else its low 16 bits (a large negative number
  // can leave more than 999, which the session start caps).
  const std::int32_t minutes = common::TextToInt(line);
  fuzz::Require(door::DoorSysMinutes(line) == static_cast<std::int16_t>(minutes > 999 ? 999 : (minutes & 0xFFFF)),
                "DOOR.SYS minutes not by the rule");
  const std::uint8_t g = door::DoorSysGraphics(line);
  fuzz::Require(g == 1 || g == 3 || g == 5, "DOOR.SYS graphics mode not 1, 3 or 5");
  fuzz::Require(door::DorinfoGraphics(line) != 0, "DORINFO graphics mode 0");
  const door::DorinfoRate rate = door::DorinfoRateOf(line);
  if (rate.baud_rate == 0) fuzz::Require(rate.local, "a DORINFO rate of 0 is not local");
  CheckDoor32Rules(line, minutes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::KeepWorkingDirectory keep;
  static DropRig rig;
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const bool dorinfo = (flags & 0x01) != 0;
  const bool lower = (flags & 0x02) != 0;
  const bool in_subdirectory = (flags & 0x04) != 0;
  const bool present = (flags & 0x08) == 0;
  const std::uint8_t node = data[1];
  const std::string_view contents(reinterpret_cast<const char*>(data + 2), size - 2);

  CheckRules(Text(contents));

  rig.machine.Fresh();
  // The readers never change the drive (checked below), so removing the file the
  // last input wrote leaves it empty again.
  std::error_code ec;
  if (!rig.written.empty()) fuzz::fs::remove(rig.written, ec);
  rig.written.clear();
  std::string name = dorinfo ? "DORINFO" + common::IntToText(node).Str() + ".DEF" : "DOOR.SYS";
  if (lower) {
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  const fuzz::fs::path dir = in_subdirectory ? rig.drive / "drop" : rig.drive;
  if (present) {
    rig.written = dir / name;
    fuzz::WriteFile(rig.written, contents);
  }
  const std::string tree_before = fuzz::TreeSnapshot(rig.tree.Root());

  door::session = door::DoorSession{};
  rig.caller_told = false;
  door::session.NodeNumber = node;
  door::session.DropFilePath = in_subdirectory ? "C:\\DROP\\" : "";
  door::session.ComPort = 0xBEEF;
  door::session.LocalMode = true;
  platform::TextScreen& screen = rig.machine.screen.Screen();
  std::uint8_t video_before[platform::TextScreen::kVideoBytes];
  std::memcpy(video_before, screen.VideoMemory(), sizeof video_before);

  int exit_code = -1;
  try {
    if (dorinfo) {
      door::ReadDorinfo();
    } else {
      door::ReadDoorSys();
    }
  } catch (const platform::ProgramEnded& end) {
    exit_code = end.exit_code;
  }

  rig.machine.screen.Check();
  fuzz::Require(!rig.caller_told || exit_code == 1, "the caller was told of a set-up error that did not happen");
  fuzz::Require(fuzz::TreeSnapshot(rig.tree.Root()) == tree_before, "reading the drop file changed the drive");
  if (!present) {
    fuzz::Require(exit_code == 1, "a missing drop file did not end with exit code 1");
    return 0;
  }
  if (!UsableDropFile(contents, dorinfo)) {
    fuzz::Require(exit_code == 1, "a broken drop file did not end with exit code 1");
    return 0;
  }
  fuzz::Require(exit_code == -1, "a usable drop file ended the program");
  fuzz::Require(std::memcmp(video_before, screen.VideoMemory(), sizeof video_before) == 0,
                "reading a drop file wrote on the local screen");

  const door::DoorSession& s = door::session;
  fuzz::Require(s.NodeNumber == node, "reading a drop file changed the node");
  if (dorinfo) {
    if (s.ComPort == 0 || s.BaudRate == 0) fuzz::Require(s.LocalMode, "DORINFO: port or rate 0 but not local");
    fuzz::Require(s.GraphicsMode != 0, "DORINFO: graphics mode 0");
    const Text first = LineOf(contents, 7);
    const Text last = LineOf(contents, 8);
    fuzz::Require(s.UserFullName == (last.Empty() ? first : first + " " + last), "DORINFO: the caller's name");
  } else {
    fuzz::Require(s.LocalMode == (s.ComPort == 0), "DOOR.SYS: LocalMode disagrees with the COM port");
    // Line 19: more than 999 gives 999, anything else its low 16 bits (so a large
    // negative number can leave more than 999; the session start caps it later).
    const std::int32_t minutes = common::TextToInt(LineOf(contents, 19));
    const auto expected_minutes = static_cast<std::int16_t>(minutes > 999 ? 999 : (minutes & 0xFFFF));
    fuzz::Require(s.TimeLimitMinutes == expected_minutes, "DOOR.SYS: the minutes are not line 19's by the rule");
    fuzz::Require(s.GraphicsMode == 1 || s.GraphicsMode == 3 || s.GraphicsMode == 5, "DOOR.SYS: graphics mode");
    fuzz::Require(s.UserFullName == LineOf(contents, 10), "DOOR.SYS: the caller's name is not line 10");
    fuzz::Require(s.BaudRate == static_cast<std::uint16_t>(common::TextToInt(LineOf(contents, 5))),
                  "DOOR.SYS: the rate is not line 5's low 16 bits");
  }
  return 0;
}
