// The four-line configuration file: the sysop's name, the drop file type and the
// connection rate, checked before anything else happens.
#include <array>
#include <string>
#include <string_view>

#include "common/text_file.h"
#include "door/session/config.h"
#include "door/session/door_session.h"
#include "door/session/fatal_error.h"
#include "door/session/local_notice.h"
#include "platform/console/text_screen.h"
#include "platform/dos/dos.h"
#include "platform/exit_chain.h"
#include "platform/machine.h"

namespace door {

namespace {

using common::Text;

constexpr std::uint8_t kLightRed = 12;
constexpr std::uint8_t kBell = 7;
constexpr std::uint32_t kValidationWaitMs = 2000;
constexpr int kSetupFailureCode = 1;

// The drop file types in the order they are compared, with their DropFileType.
struct DropTypeName {
  std::string_view name;
  std::uint8_t type;
};
constexpr std::array<DropTypeName, 4> kDropTypes{{
    {"LOCAL", kDropFileLocal},
    {"DOOR.SYS", kDropFileDoorSys},
    {"DORINFO.DEF", kDropFileDorinfo},
    {"DOOR32.SYS", kDropFileDoor32Sys},
}};

// The accepted connection rate lines, compared exactly as read.
constexpr int kTypeLine = 3;
constexpr int kRateLine = 4;
constexpr std::array<std::string_view, 8> kRates{"0", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

// Splits the sysop line at its first blank into first name and the rest.
void SplitSysopName(const Text& line) {
  std::size_t blank = line.Find(" ");
  if (blank == std::string_view::npos) {
    session.SysopFirstName = line;
    session.SysopLastName.Clear();
    return;
  }
  session.SysopFirstName = line.Copy(0, blank);
  session.SysopLastName = line.Copy(blank + 1, Text::kMaxLength);
}

// The DropFileType for the upper-cased type line; 0 when it names none.
std::uint8_t DropTypeOf(const Text& line) {
  Text upper = common::UpperText(line);
  for (const DropTypeName& t : kDropTypes) {
    if (upper == t.name) return t.type;
  }
  return 0;
}

// Whether the rate line is one of the accepted rates.
bool RateAccepted(const Text& line) {
  for (std::string_view rate : kRates) {
    if (line == rate) return true;
  }
  return false;
}

// A validation error: bell, the two lines and the detail naming the file, its line
// and the value in light red, a pause to read them, exit code 1.
[[noreturn]] void RejectConfig(const std::string& first_line, std::string_view second_line, std::string_view detail) {
  platform::TextScreen& screen = platform::Screen();
  screen.SetTextColor(kLightRed);
  screen.WriteChar(kBell);
  WriteLocalNotice(first_line);
  WriteLocalNotice(second_line);
  WriteLocalNotice(detail);
  platform::SystemTime().Delay(kValidationWaitMs);
  platform::Halt(kSetupFailureCode);
}

// The text between double quotes, as the messages show it.
std::string Quoted(const Text& t) { return "\"" + t.Str() + "\""; }

}  // namespace

// Reads ConfigFileName; every failure ends the program. Calls ParseSwitches last.
void ReadDoorConfig() {
  session.SysopFirstName.Clear();
  session.SysopLastName.Clear();
  session.DropFileType = kDropFileLocal;

  platform::dos::File file;
  if (file.OpenRead(session.ConfigFileName) != platform::dos::kOk) {
    platform::Screen().SetTextColor(kLightRed);
    FatalDoorError("HEY! Can't Load \"" + session.ConfigFileName + "\", which is the Config File!",
                   MissingFileDetail(session.ConfigFileName));
  }
  // Only the four lines are read, however long the file is.
  platform::dos::FileBytes bytes(file);
  common::TextLineReader reader(bytes);
  reader.ReadLine();  // the BBS name, not used
  Text sysop_line = reader.ReadLine();
  Text type_line = reader.ReadLine();
  Text rate_line = reader.ReadLine();
  file.Close();

  SplitSysopName(sysop_line);

  std::uint8_t type = DropTypeOf(type_line);
  if (type == 0) {
    RejectConfig("The Drop file type you specified, " + Quoted(type_line) + ", is not valid!",
                 "Valid types are: LOCAL, DOOR.SYS, DORINFO.DEF and DOOR32.SYS.",
                 LineDetail(session.ConfigFileName, kTypeLine, type_line));
  }
  session.DropFileType = type;

  if (!RateAccepted(rate_line)) {
    RejectConfig("BPS Rate in config file, " + Quoted(session.ConfigFileName) + ", is not valid!",
                 "Valid rates are: 0, 2400, 4800, 9600, 19200, 38400, 57600, and 115200.",
                 LineDetail(session.ConfigFileName, kRateLine, rate_line));
  }

  ParseSwitches();
}

}  // namespace door
