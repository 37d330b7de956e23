// Fuzzes the DOOR32.SYS reader: ReadDoor32Sys over arbitrary files on a temporary
// drive, with or without /N and with or without a port map that names COM1. The
// program ends with exit code 1 exactly when the file is missing, has fewer than 11
// lines, an unknown comm type, minutes that are not a number, or (for a remote
// caller, when the port map leaves COM1 to the file) a handle that is not an open
// descriptor the door was started with or is open on no channel (a regular file, a
// folder), and the message then names the file;
// otherwise the session holds the file's real name, its capped minutes, a graphics
// mode with ANSI exactly from emulation 1 up, COM1 for a remote caller, and the node
// of line 11 unless /N was given. Reading never writes on the drive, never calls
// the FOSSIL driver and never draws.
//
// Input: byte 0 flags (bit 0: the file's name in lower case, bit 1: the file lies in
// C:\DROP and DropFilePath says so, bit 2: no file at all, bit 3: /N was given,
// bit 4: VORLASK_PORTS names COM1), byte 1 the node the session has before the
// file is read, the rest the file's bytes.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/text.h"
#include "common/text_file.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/session/drop_file_rules.h"
#include "fuzz/fuzz_machine.h"
#include "platform/fossil/descriptors.h"
#include "platform/fossil/fossil_driver.h"
#include "platform/interrupts.h"
#include "testing/recording_fossil.h"

namespace {

using common::Text;

constexpr std::size_t kLines = 11;
constexpr std::string_view kFileNamed = "HEY! DOOR32.SYS ";
constexpr std::size_t kStartDescriptors = 1024;  // the descriptors the door's start-up notes

struct Door32Rig {
  fuzz::Machine machine;
  fuzz::TempTree tree{"vorlask-fuzz-door32"};
  fuzz::fs::path drive = tree.Root() / "drive";
  int port_setting = -1;  // which VORLASK_PORTS the driver holds: 0 empty, 1 naming COM1
  fuzz::fs::path written;  // the drop file the last input wrote, removed before the next
  std::bitset<kStartDescriptors> started_with;  // the descriptors open before the door's own
  // No reader may call the FOSSIL driver: the port opens later, in the session start.
  vorlask_testing::RecordingFossil caller;
  bool caller_told = false;  // the last input's set-up error asked to tell the caller

  Door32Rig() {
    machine.Install();
    // A set-up error may tell the caller on the port the file has named: it asks the
    // driver to open the port, which this one refuses, so nothing follows.
    caller.present = false;
    caller.watch = [this](const platform::Registers& r) {
      if (r.ah() != 0x04) fuzz::Broken("a FOSSIL call while reading the drop file");
      caller_told = true;
    };
    // As the door's start-up does first thing: a handle must be one of these, not a
    // descriptor the door opens itself (a drive's root, the drop file).
    platform::fossil::NoteInheritedDescriptors();
    for (int fd = 0; fd < static_cast<int>(kStartDescriptors); ++fd)
      started_with[static_cast<std::size_t>(fd)] = platform::fossil::DescriptorFlags(fd) >= 0;
    fuzz::fs::create_directories(drive / "drop");
    fuzz::EnterDrives(drive, "C=" + drive.string());
  }

  // The driver with the port map the input asks for; installed only when it changes.
  void UsePortSetting(bool names_com1) {
    if (port_setting == static_cast<int>(names_com1)) return;
    std::string error;
    fuzz::Require(platform::fossil::InstallDriver(names_com1 ? "COM1=stdio" : "", error), "the port map was refused");
    caller.Reinstall();
    port_setting = static_cast<int>(names_com1);
  }
};

// The file's first 11 lines as the text-file rules read them, and how many it has.
struct FileLines {
  std::vector<Text> lines;
  std::size_t count = 0;  // up to 11
};

FileLines ReadFileLines(std::string_view contents) {
  FileLines f;
  common::TextLineReader reader(contents);
  while (f.count < kLines && !reader.AtEnd()) {
    f.lines.push_back(reader.ReadLine());
    ++f.count;
  }
  f.lines.resize(kLines);
  return f;
}

// Whether a remote caller's file must end the program for its handle: one the
// door was not started with (or one since closed), or one open on no channel.
bool HandleRefused(const Text& handle_line, bool setting_names_com1, const std::bitset<kStartDescriptors>& started) {
  if (setting_names_com1) return false;
  const std::int32_t handle = door::Door32Handle(handle_line);
  return handle < 0 || handle >= static_cast<std::int32_t>(kStartDescriptors) ||
         !started[static_cast<std::size_t>(handle)] || platform::fossil::DescriptorFlags(handle) < 0 ||
         !platform::fossil::IsChannelKind(handle);
}

// Whether the session start must not go on after this file.
bool SetUpErrorExpected(const FileLines& f, bool setting_names_com1, const std::bitset<kStartDescriptors>& started) {
  if (f.count < kLines) return true;
  const door::Door32Comm comm = door::Door32CommOf(f.lines[0]);
  if (comm == door::Door32Comm::kUnknown) return true;
  if (!common::IsNumberText(f.lines[8].View())) return true;
  return comm != door::Door32Comm::kLocal && HandleRefused(f.lines[1], setting_names_com1, started);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::KeepWorkingDirectory keep;
  static Door32Rig rig;
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const bool lower = (flags & 0x01) != 0;
  const bool in_subdirectory = (flags & 0x02) != 0;
  const bool present = (flags & 0x04) == 0;
  const bool node_switch = (flags & 0x08) != 0;
  const bool setting_names_com1 = (flags & 0x10) != 0;
  const std::uint8_t node = data[1];
  const std::string_view contents(reinterpret_cast<const char*>(data + 2), size - 2);

  rig.UsePortSetting(setting_names_com1);
  rig.machine.Fresh();
  std::error_code ec;
  if (!rig.written.empty()) fuzz::fs::remove(rig.written, ec);
  rig.written.clear();
  if (present) {
    rig.written = (in_subdirectory ? rig.drive / "drop" : rig.drive) / (lower ? "door32.sys" : "DOOR32.SYS");
    fuzz::WriteFile(rig.written, contents);
  }
  const std::string tree_before = fuzz::TreeSnapshot(rig.tree.Root());

  door::session = door::DoorSession{};
  rig.caller_told = false;
  door::session.NodeNumber = node;
  door::session.NodeSwitchGiven = node_switch;
  door::session.DropFilePath = in_subdirectory ? "C:\\DROP\\" : "";
  door::session.ComPort = 0xBEEF;
  door::session.LocalMode = true;
  platform::TextScreen& screen = rig.machine.screen.Screen();
  std::uint8_t video_before[platform::TextScreen::kVideoBytes];
  std::memcpy(video_before, screen.VideoMemory(), sizeof video_before);

  int exit_code = -1;
  try {
    door::ReadDoor32Sys();
  } catch (const platform::ProgramEnded& end) {
    exit_code = end.exit_code;
  }

  rig.machine.screen.Check();
  fuzz::Require(!rig.caller_told || exit_code == 1, "the caller was told of a set-up error that did not happen");
  fuzz::Require(fuzz::TreeSnapshot(rig.tree.Root()) == tree_before, "reading DOOR32.SYS changed the drive");
  const FileLines f = ReadFileLines(contents);
  const bool error_expected = !present || SetUpErrorExpected(f, setting_names_com1, rig.started_with);
  fuzz::Require((exit_code == 1) == error_expected, "DOOR32.SYS: a set-up error not by the rules");
  fuzz::Require(exit_code == 1 || exit_code == -1, "DOOR32.SYS: an exit code other than 1");
  if (exit_code == 1) {
    // An empty line, then the message naming the file.
    std::string row2;
    for (int col = 1; col <= static_cast<int>(kFileNamed.size()); ++col) {
      row2.push_back(static_cast<char>(screen.CharAt(col, 2)));
    }
    fuzz::Require(row2 == kFileNamed, "DOOR32.SYS: the set-up error does not name the file");
    return 0;
  }
  fuzz::Require(std::memcmp(video_before, screen.VideoMemory(), sizeof video_before) == 0,
                "reading DOOR32.SYS wrote on the local screen");

  const door::DoorSession& s = door::session;
  const bool local = door::Door32CommOf(f.lines[0]) == door::Door32Comm::kLocal;
  fuzz::Require(s.LocalMode == local, "DOOR32.SYS: LocalMode is not comm type 0");
  fuzz::Require(s.ComPort == (local ? 0 : 1), "DOOR32.SYS: a remote caller is not on COM1");
  fuzz::Require(s.UserFullName == f.lines[5], "DOOR32.SYS: the caller's name is not line 6");
  const std::int32_t minutes = common::TextToInt(f.lines[8]);
  fuzz::Require(s.TimeLimitMinutes == static_cast<std::int16_t>(minutes > 999 ? 999 : (minutes & 0xFFFF)),
                "DOOR32.SYS: the minutes are not line 9's by DOOR.SYS's rule");
  fuzz::Require(s.GraphicsMode == 1 || s.GraphicsMode == 3 || s.GraphicsMode == 5, "DOOR32.SYS: graphics mode");
  fuzz::Require((s.GraphicsMode >= 3) == (common::TextToInt(f.lines[9]) >= 1),
                "DOOR32.SYS: ANSI not exactly from emulation 1 up");
  fuzz::Require(s.BaudRate == static_cast<std::uint16_t>(common::TextToInt(f.lines[2])),
                "DOOR32.SYS: the rate is not line 3's low 16 bits");
  const auto file_node = static_cast<std::uint8_t>(common::TextToInt(f.lines[10]));
  fuzz::Require(s.NodeNumber == (node_switch ? node : file_node), "DOOR32.SYS: the node is not /N's or line 11's");
  return 0;
}
