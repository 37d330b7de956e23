// The configuration file's lines and the command-line switches.
#include <optional>
#include <string>
#include <vector>

#include "door/session/config.h"
#include "door/session/door_session.h"
#include "tests/door_session/session_fixture.h"

namespace door_session_tests {
namespace {

using door::session;

class ConfigTest : public SessionFixture {};

// The rows are compared only after a rejection and drop_type only after acceptance, so each case
// fills in just the side it needs.
struct ConfigCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no configuration file at all
  int exit_code;                    // -1: accepted
  std::string row1, row2;           // local screen after a rejection
  std::uint8_t drop_type = 0;       // when accepted
};

TEST_F(ConfigTest, FileOutcomes) {
  const std::string type_help = "Valid types are: LOCAL, DOOR.SYS, DORINFO.DEF and DOOR32.SYS.";
  const std::string rate_help = "Valid rates are: 0, 2400, 4800, 9600, 19200, 38400, 57600, and 115200.";
  const std::string bad_rate = "BPS Rate in config file, \"vorlask.cfg\", is not valid!";
  const std::vector<ConfigCase> cases = {
      {"local any case", Lines({"BBS", "JOHN", "LoCaL", "0"}), -1, "", "", door::kDropFileLocal},
      {"door.sys lower case", Lines({"BBS", "JOHN", "door.sys", "38400"}), -1, "", "", door::kDropFileDoorSys},
      {"dorinfo, LF only, extra lines", Lines({"BBS", "JOHN", "Dorinfo.Def", "115200", "junk", "more"}, "\n"), -1,
       "", "", door::kDropFileDorinfo},
      {"door32.sys lower case", Lines({"BBS", "JOHN", "door32.sys", "38400"}), -1, "", "",
       door::kDropFileDoor32Sys},
      {"last line without line end", "BBS\r\nJOHN\r\nLOCAL\r\n2400", -1, "", "", door::kDropFileLocal},
      {"leading blank on type", Lines({"BBS", "JOHN", " LOCAL", "0"}), 1,
       "The Drop file type you specified, \" LOCAL\", is not valid!", type_help},
      {"trailing blank on type", Lines({"BBS", "JOHN", "LOCAL ", "0"}), 1,
       "The Drop file type you specified, \"LOCAL \", is not valid!", type_help},
      {"two-line file", Lines({"BBS", "JOHN"}), 1, "The Drop file type you specified, \"\", is not valid!",
       type_help},
      {"rate with trailing blank", Lines({"BBS", "JOHN", "LOCAL", "9600 "}), 1, bad_rate, rate_help},
      {"rate 1200", Lines({"BBS", "JOHN", "LOCAL", "1200"}), 1, bad_rate, rate_help},
      {"both wrong: type reported", Lines({"BBS", "JOHN", "PCBOARD.SYS", "1200"}), 1,
       "The Drop file type you specified, \"PCBOARD.SYS\", is not valid!", type_help},
      {"missing file", std::nullopt, 1, "", "HEY! Can't Load \"vorlask.cfg\", which is the Config File!"},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen.Reset();
    speaker.tones.clear();
    bells_ = 0;
    const std::uint64_t delayed = clock.DelayedMs();
    RemoveFile("vorlask.cfg");
    if (c.file) WriteFile("vorlask.cfg", *c.file);
    session.DropFileType = 0;

    EXPECT_EQ(ExitCodeOf([] { door::ReadDoorConfig(); }), c.exit_code);
    if (c.exit_code == -1) {
      EXPECT_EQ(session.DropFileType, c.drop_type);
      EXPECT_EQ(ScreenRow(1), "");
      continue;
    }
    EXPECT_EQ(ScreenRow(1), c.row1);
    EXPECT_EQ(ScreenRow(2), c.row2);
    EXPECT_EQ(screen.AttrAt(1, 2) & 0x0F, 12);
    if (c.file) {
      // A validation error: the bell, no tones, a 2-second pause.
      EXPECT_EQ(bells_, 1);
      EXPECT_TRUE(speaker.tones.empty());
      EXPECT_EQ(clock.DelayedMs() - delayed, 2000u);
    } else {
      EXPECT_EQ(speaker.tones, (std::vector<std::uint16_t>{800, 1000, 800, 1000, 0}));
    }
  }
}

// Only the first blank separates the names, and the rest is kept as it stands. A leading blank
// therefore gives an empty first name, and "Jane  Doe " gives the last name " Doe " with both its
// blanks.
TEST_F(ConfigTest, SysopNameSplitsAtTheFirstBlank) {
  struct Case {
    std::string line, first, last;
  };
  const std::vector<Case> cases = {
      {"JOHN", "JOHN", ""},
      {"MARY ANN SMITH", "MARY", "ANN SMITH"},
      {" JOHN SMITH", "", "JOHN SMITH"},
      {"Jane  Doe ", "Jane", " Doe "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteConfig("LOCAL", c.line);
    EXPECT_EQ(ExitCodeOf([] { door::ReadDoorConfig(); }), -1);
    EXPECT_EQ(session.SysopFirstName, c.first);
    EXPECT_EQ(session.SysopLastName, c.last);
  }
}

TEST_F(ConfigTest, SwitchesAfterTheFile) {
  struct Case {
    std::vector<std::string> params;
    std::string path;
    std::uint8_t node;
    std::uint8_t type;
  };
  const std::uint8_t sys = door::kDropFileDoorSys;
  const std::uint8_t local = door::kDropFileLocal;
  // The node is stored in one byte, so /N300 gives 300 - 256 = 44 and /N-1 gives 255; a value that
  // is no number gives 0. Paths are upper-cased and get a closing backslash unless they have one,
  // so a bare /D gives just the backslash. When a switch is repeated the last one wins, and words
  // without a slash or with an unknown letter are ignored.
  const std::vector<Case> cases = {
      {{}, "", 1, sys},
      {{"/dc:\\doors"}, "C:\\DOORS\\", 1, sys},
      {{"/Dc:\\doors\\"}, "C:\\DOORS\\", 1, sys},
      {{"/D"}, "\\", 1, sys},
      {{"/D/home/bbs/node1"}, "/HOME/BBS/NODE1\\", 1, sys},
      {{"/N300"}, "", 44, sys},
      {{"/N-1"}, "", 255, sys},
      {{"/n7"}, "", 7, sys},
      {{"/N$0A"}, "", 10, sys},
      {{"/NX"}, "", 0, sys},
      {{"/N"}, "", 0, sys},
      {{"/"}, "", 1, sys},
      {{"-N5", "N5", "5"}, "", 1, sys},
      {{"/X", "/Q9"}, "", 1, sys},
      {{"/N5", "/Dc:\\a", "/N7", "/Dd:\\b"}, "D:\\B\\", 7, sys},
      {{"/L"}, "", 1, local},
  };
  // The file stays the same for all the cases and names DOOR.SYS, so the local type in the last
  // one can come only from /L.
  WriteConfig("DOOR.SYS");
  for (const Case& c : cases) {
    // front() on an empty vector is undefined, and the first case has no parameters.
    SCOPED_TRACE(c.params.empty() ? "(none)" : c.params.front());
    platform::GetMachine().params = c.params;
    // The starting values differ in purpose. Node 1 must survive when no /N is given, but the
    // left-over path must be gone even without /D, since ReadDoorConfig is expected to clear it.
    session.NodeNumber = 1;
    session.DropFilePath = "left over\\";
    EXPECT_EQ(ExitCodeOf([] { door::ReadDoorConfig(); }), -1);
    EXPECT_EQ(session.DropFilePath, c.path);
    EXPECT_EQ(session.NodeNumber, c.node);
    EXPECT_EQ(session.DropFileType, c.type);
  }
}

// /L replaces the drop file type but does not skip the checks on the file: DOOR.SYS is a valid
// type here, so the rate of 1200 alone causes the rejection.
TEST_F(ConfigTest, LocalSwitchStillNeedsAValidFile) {
  SetParams({"/L"});
  WriteConfig("DOOR.SYS");
  WriteFile("vorlask.cfg", Lines({"BBS", "JOHN", "DOOR.SYS", "1200"}));
  EXPECT_EQ(ExitCodeOf([] { door::ReadDoorConfig(); }), 1);
  EXPECT_EQ(ScreenRow(1), "BPS Rate in config file, \"vorlask.cfg\", is not valid!");
}

}  // namespace
}  // namespace door_session_tests
