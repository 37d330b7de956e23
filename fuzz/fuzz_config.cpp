// Fuzzes the configuration file and the command-line switches: ReadDoorConfig (which
// ends with ParseSwitches) over arbitrary file contents and parameters on a
// temporary drive. The program either returns normally, exactly when lines 3 and 4
// are valid, or ends with exit code 1; the switches leave the drop file path empty
// or ending in a backslash; nothing reaches the caller, the drive or, on success,
// even the local screen.
//
// Input: byte 0 flags (bit 0: no configuration file, bit 1: the file's name in
// capitals), byte 1 the length of the parameter text at the end of the input (its
// words separated by blanks), the rest the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/text.h"
#include "common/text_file.h"
#include "door/session/config.h"
#include "door/session/door_session.h"
#include "fuzz/fuzz_machine.h"
#include "platform/dos/dos.h"
#include "platform/interrupts.h"
#include "testing/recording_fossil.h"

namespace {

using common::Text;

constexpr std::uint8_t kNodeBefore = 77;  // the node the switches find

struct ConfigRig {
  fuzz::Machine machine;
  fuzz::TempTree tree{"vorlask-fuzz-config"};
  fuzz::fs::path drive = tree.Root() / "drive";
  vorlask_testing::RecordingFossil caller;

  ConfigRig() {
    machine.Install();
    fuzz::fs::create_directory(drive);
    fuzz::EnterDrives(drive, "C=" + drive.string());
    // The caller must never hear of the configuration.
    caller.watch = [](const platform::Registers&) { fuzz::Broken("a FOSSIL call while reading the configuration"); };
  }
};

// Whether the words of the parameter text include a switch with this letter.
bool HasSwitch(const std::vector<std::string>& params, std::uint8_t letter) {
  for (const std::string& p : params) {
    const Text t = common::UpperText(Text(p));
    if (t.Length() >= 2 && t[0] == '/' && t[1] == letter) return true;
  }
  return false;
}

// The parameter text's words, as DOS splits a command line.
std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (s[pos] == ' ') {
      ++pos;
      continue;
    }
    std::size_t end = s.find(' ', pos);
    if (end == std::string_view::npos) end = s.size();
    words.emplace_back(s.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

// Lines 3 and 4 as the design accepts them.
bool ValidTypeAndRate(std::string_view contents) {
  common::TextLineReader reader(contents);
  reader.ReadLine();
  reader.ReadLine();
  const Text type = common::UpperText(reader.ReadLine());
  const Text rate = reader.ReadLine();
  const bool type_ok = type == "LOCAL" || type == "DOOR.SYS" || type == "DORINFO.DEF" || type == "DOOR32.SYS";
  bool rate_ok = false;
  for (const char* r : {"0", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}) rate_ok |= rate == r;
  return type_ok && rate_ok;
}

// The sysop line as the file has it.
Text SysopLine(std::string_view contents) {
  common::TextLineReader reader(contents);
  reader.ReadLine();
  return reader.ReadLine();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::KeepWorkingDirectory keep;
  static ConfigRig rig;
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t param_length = data[1] < size - 2 ? data[1] : size - 2;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string_view contents = rest.substr(0, rest.size() - param_length);
  const std::vector<std::string> params = Words(rest.substr(rest.size() - param_length));

  rig.machine.Fresh();
  std::error_code ec;
  fuzz::fs::remove(rig.drive / "vorlask.cfg", ec);
  fuzz::fs::remove(rig.drive / "VORLASK.CFG", ec);
  const bool present = (flags & 0x01) == 0;
  if (present) fuzz::WriteFile(rig.drive / ((flags & 0x02) ? "VORLASK.CFG" : "vorlask.cfg"), contents);
  const std::string tree_before = fuzz::TreeSnapshot(rig.tree.Root());

  door::session = door::DoorSession{};
  door::session.ConfigFileName = "vorlask.cfg";
  door::session.NodeNumber = kNodeBefore;
  door::session.DropFileType = 0;
  platform::GetMachine().params = params;
  platform::TextScreen& screen = rig.machine.screen.Screen();
  std::uint8_t video_before[platform::TextScreen::kVideoBytes];
  std::memcpy(video_before, screen.VideoMemory(), sizeof video_before);

  int exit_code = -1;
  try {
    door::ReadDoorConfig();
  } catch (const platform::ProgramEnded& end) {
    exit_code = end.exit_code;
  }

  rig.machine.screen.Check();
  fuzz::Require(fuzz::TreeSnapshot(rig.tree.Root()) == tree_before, "reading the configuration changed the drive");
  const bool valid = present && ValidTypeAndRate(contents);
  if (!valid) {
    fuzz::Require(exit_code == 1, "a missing or invalid configuration did not end with exit code 1");
    return 0;
  }
  fuzz::Require(exit_code == -1, "a valid configuration ended the program");

  const door::DoorSession& s = door::session;
  fuzz::Require(std::memcmp(video_before, screen.VideoMemory(), sizeof video_before) == 0,
                "a valid configuration wrote on the local screen");
  fuzz::Require(rig.machine.parts.speaker.tones.empty() && rig.machine.parts.speaker.beeps == 0,
                "a valid configuration made a sound");
  fuzz::Require(s.DropFileType >= 1 && s.DropFileType <= 4, "DropFileType out of range");
  fuzz::Require(s.NodeSwitchGiven == HasSwitch(params, 'N'), "NodeSwitchGiven is not whether /N was given");
  if (HasSwitch(params, 'L'))
    fuzz::Require(s.DropFileType == door::kDropFileLocal, "/L did not make the session local");
  if (!HasSwitch(params, 'N')) fuzz::Require(s.NodeNumber == kNodeBefore, "the node changed without /N");
  if (HasSwitch(params, 'D')) {
    fuzz::Require(!s.DropFilePath.Empty() && s.DropFilePath.Last() == '\\', "DropFilePath does not end in a backslash");
  } else {
    fuzz::Require(s.DropFilePath.Empty(), "DropFilePath set without /D");
  }

  // The sysop line split at its first blank, nothing lost.
  const Text sysop = SysopLine(contents);
  fuzz::Require(!s.SysopFirstName.Contains(" "), "the sysop's first name holds a blank");
  if (sysop.Contains(" ")) {
    fuzz::Require(s.SysopFirstName + " " + s.SysopLastName == sysop, "the sysop's name lost characters");
  } else {
    fuzz::Require(s.SysopFirstName == sysop && s.SysopLastName.Empty(), "a one-word sysop line was split");
  }
  return 0;
}
