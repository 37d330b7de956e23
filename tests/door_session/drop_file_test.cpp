// DOOR.SYS and DORINFOn.DEF as BBS packages write them, and the local log-on.
#include <string>
#include <vector>

#include "door/session/config.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/start/session_start.h"
#include "platform/console/console_terminal.h"
#include "platform/console/local_console.h"
#include "platform/dos/dos.h"
#include "testing/drop_files.h"
#include "tests/door_session/session_fixture.h"

namespace door_session_tests {
namespace {

using door::session;

using vorlask_testing::DoorSysLines;
using vorlask_testing::DorinfoLines;

// What LoadDropFile leaves in the session.
struct Outcome {
  // Counted from zero: COM1 gives 0 and COM10 gives 9. COM0 gives 0 - 1, which in 16 unsigned bits
  // is 65535, the value a local session has.
  std::uint16_t port;
  bool local;
  std::uint16_t baud;
  std::string name;
  std::int16_t minutes;
  // The cases use 1 for plain text, 3 for ANSI and 5 for RIP.
  std::uint8_t graphics;
};

// EXPECT rather than ASSERT lets one run report every field that differs; the caller's
// SCOPED_TRACE tells which case it was.
void ExpectOutcome(const Outcome& want) {
  EXPECT_EQ(session.ComPort, want.port);
  EXPECT_EQ(session.LocalMode, want.local);
  EXPECT_EQ(session.BaudRate, want.baud);
  EXPECT_EQ(session.UserFullName, want.name);
  EXPECT_EQ(session.TimeLimitMinutes, want.minutes);
  EXPECT_EQ(session.GraphicsMode, want.graphics);
}

// Load returns -1 when LoadDropFile comes back normally, and the program's exit code when it halts
// instead. Tests therefore compare with -1 for success and 1 for a set-up error.
class DropFileTest : public SessionFixture {
 protected:
  // LoadDropFile as StartDoorSession calls it: local until the file says otherwise.
  int Load(std::uint8_t type) {
    session.DropFileType = type;
    session.LocalMode = true;
    session.ComPort = 0;
    // No case expects 1234, so a loader that leaves the rate alone is caught, also where the right
    // answer is 0.
    session.BaudRate = 1234;
    return ExitCodeOf([] { door::LoadDropFile(); });
  }
};

// The file name is part of the case because its letter case is under test, and the contents are
// raw bytes because line ends are too.
struct DropCase {
  const char* name;
  std::string file_name;
  std::string contents;
  Outcome want;
};

TEST_F(DropFileTest, DoorSys) {
  const std::string n = "John Q Public";
  const std::vector<DropCase> cases = {
      {"52 lines CR LF", "DOOR.SYS", Lines(DoorSysLines({})), {0, false, 38400, n, 60, 3}},
      {"31 lines LF only, lower-case name, COM2", "door.sys", Lines(DoorSysLines({{1, "COM2:"}}, 31), "\n"),
       {1, false, 38400, n, 60, 3}},
      {"20 lines", "DOOR.SYS", Lines(DoorSysLines({}, 20)), {0, false, 38400, n, 60, 3}},
      {"COM0: is local", "DOOR.SYS", Lines(DoorSysLines({{1, "COM0:"}, {2, "0"}, {5, "0"}})),
       {65535, true, 0, n, 60, 3}},
      {"COM1 without colon", "DOOR.SYS", Lines(DoorSysLines({{1, "COM1"}})), {0, false, 38400, n, 60, 3}},
      {"COM0 without colon", "DOOR.SYS", Lines(DoorSysLines({{1, "COM0"}})), {65535, true, 38400, n, 60, 3}},
      {"COM10: is port 10", "DOOR.SYS", Lines(DoorSysLines({{1, "COM10:"}})), {9, false, 38400, n, 60, 3}},
      {"115200 keeps its low 16 bits", "DOOR.SYS", Lines(DoorSysLines({{5, "115200"}})),
       {0, false, 49664, n, 60, 3}},
      {"5000 minutes capped", "DOOR.SYS", Lines(DoorSysLines({{19, "5000"}})), {0, false, 38400, n, 999, 3}},
      {"0 minutes", "DOOR.SYS", Lines(DoorSysLines({{19, "0"}})), {0, false, 38400, n, 0, 3}},
      {"20 lines, the last one empty", "DOOR.SYS", Lines(DoorSysLines({{20, ""}}, 20)), {0, false, 38400, n, 60, 1}},
      {"gr in small letters", "DOOR.SYS", Lines(DoorSysLines({{20, "gr"}})), {0, false, 38400, n, 60, 1}},
      {"NG", "DOOR.SYS", Lines(DoorSysLines({{20, "NG"}})), {0, false, 38400, n, 60, 1}},
      {"GR and a blank", "DOOR.SYS", Lines(DoorSysLines({{20, "GR "}})), {0, false, 38400, n, 60, 1}},
      {"RIP", "DOOR.SYS", Lines(DoorSysLines({{20, "RIP"}})), {0, false, 38400, n, 60, 5}},
      {"name with blanks kept as read", "DOOR.SYS", Lines(DoorSysLines({{10, " mary  ann "}})),
       {0, false, 38400, " mary  ann ", 60, 3}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both spellings go first: on a host with case-sensitive names they are two files, and one
    // left from the previous case could be read in place of this one.
    RemoveFile("DOOR.SYS");
    RemoveFile("door.sys");
    WriteFile(c.file_name, c.contents);
    EXPECT_EQ(Load(door::kDropFileDoorSys), -1);
    ExpectOutcome(c.want);
  }
}

// Line 21, the page length, gives the caller's screen rows where it holds a number
// of rows; a file of 20 lines, or a line out of range, gives none.
TEST_F(DropFileTest, DoorSysLine21GivesTheScreenRows) {
  const struct {
    const char* name;
    std::string contents;
    std::uint16_t rows;
  } cases[] = {
      {"24", Lines(DoorSysLines({})), 24},
      {"50", Lines(DoorSysLines({{21, "50"}})), 50},
      {"20 lines", Lines(DoorSysLines({}, 20)), 0},
      {"0", Lines(DoorSysLines({{21, "0"}})), 0},
      {"1", Lines(DoorSysLines({{21, "1"}})), 0},
      {"256", Lines(DoorSysLines({{21, "256"}})), 0},
      {"no number", Lines(DoorSysLines({{21, "Y"}})), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session.DropFileScreenRows = 99;
    WriteFile("DOOR.SYS", c.contents);
    EXPECT_EQ(Load(door::kDropFileDoorSys), -1);
    EXPECT_EQ(session.DropFileScreenRows, c.rows);
  }
}

TEST_F(DropFileTest, Dorinfo) {
  const std::string n = "MARY JONES";
  // A rate of 0, or one that is no number, makes the session local even on COM1, and the port then
  // stays 0. Graphics 256 keeps its low 8 bits, 0, which becomes 1. Minutes pass through a signed
  // 16-bit value without a cap: 40000 - 65536 = -25536. Unlike in DOOR.SYS, blanks around the
  // numbers are accepted. The two name lines are joined by a blank, which is left out when the
  // last name is empty.
  const std::vector<DropCase> cases = {
      {"13 lines CR LF", "DORINFO1.DEF", Lines(DorinfoLines({})), {0, false, 38400, n, 60, 3}},
      {"12 lines LF only, lower-case name", "dorinfo1.def", Lines(DorinfoLines({}, 12), "\n"),
       {0, false, 38400, n, 60, 3}},
      {"COM0 is local", "DORINFO1.DEF", Lines(DorinfoLines({{4, "COM0"}})), {65535, true, 38400, n, 60, 3}},
      {"COM10 is port 10", "DORINFO1.DEF", Lines(DorinfoLines({{4, "COM10"}})), {9, false, 38400, n, 60, 3}},
      {"COM2: with a colon", "DORINFO1.DEF", Lines(DorinfoLines({{4, "COM2:"}})), {1, false, 38400, n, 60, 3}},
      {"port line too short", "DORINFO1.DEF", Lines(DorinfoLines({{4, "CO"}})), {65535, true, 38400, n, 60, 3}},
      {"0 BAUD is local", "DORINFO1.DEF", Lines(DorinfoLines({{4, "COM0"}, {5, "0 BAUD,N,8,1"}})),
       {65535, true, 0, n, 60, 3}},
      {"0 BAUD on COM1 is local", "DORINFO1.DEF", Lines(DorinfoLines({{5, "0 BAUD,N,8,1"}})),
       {0, true, 0, n, 60, 3}},
      {"LOCAL", "DORINFO1.DEF", Lines(DorinfoLines({{5, "LOCAL"}})), {0, true, 0, n, 60, 3}},
      {"bare rate", "DORINFO1.DEF", Lines(DorinfoLines({{5, "57600"}})), {0, false, 57600, n, 60, 3}},
      {"bare rate with blanks", "DORINFO1.DEF", Lines(DorinfoLines({{5, " 19200 "}})),
       {0, false, 19200, n, 60, 3}},
      {"9600BAUD without the blank", "DORINFO1.DEF", Lines(DorinfoLines({{5, "9600BAUD"}})),
       {0, false, 960, n, 60, 3}},
      {"19200 BAUD in small letters", "DORINFO1.DEF", Lines(DorinfoLines({{5, "19200 baud,n,8,1"}})),
       {0, false, 19200, n, 60, 3}},
      {"115200 BAUD", "DORINFO1.DEF", Lines(DorinfoLines({{5, "115200 BAUD,N,8,1"}})),
       {0, false, 49664, n, 60, 3}},
      {"rate line of garbage is local", "DORINFO1.DEF", Lines(DorinfoLines({{5, "FAST"}})),
       {0, true, 0, n, 60, 3}},
      {"alias, empty last name", "DORINFO1.DEF", Lines(DorinfoLines({{7, "Night Owl"}, {8, ""}})),
       {0, false, 38400, "Night Owl", 60, 3}},
      {"graphics 0", "DORINFO1.DEF", Lines(DorinfoLines({{10, "0"}})), {0, false, 38400, n, 60, 1}},
      {"graphics 2 with blanks", "DORINFO1.DEF", Lines(DorinfoLines({{10, " 2 "}})), {0, false, 38400, n, 60, 5}},
      {"graphics 3 kept", "DORINFO1.DEF", Lines(DorinfoLines({{10, "3"}})), {0, false, 38400, n, 60, 3}},
      {"graphics 256 is 0, so 1", "DORINFO1.DEF", Lines(DorinfoLines({{10, "256"}})),
       {0, false, 38400, n, 60, 1}},
      {"5000 minutes uncapped here", "DORINFO1.DEF", Lines(DorinfoLines({{12, "5000"}})),
       {0, false, 38400, n, 5000, 3}},
      {"40000 minutes turn negative", "DORINFO1.DEF", Lines(DorinfoLines({{12, "40000"}})),
       {0, false, 38400, n, -25536, 3}},
      {"0 minutes", "DORINFO1.DEF", Lines(DorinfoLines({{12, "0"}})), {0, false, 38400, n, 0, 3}},
      {"minutes with blanks", "DORINFO1.DEF", Lines(DorinfoLines({{12, " 45  "}})), {0, false, 38400, n, 45, 3}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveFile("DORINFO1.DEF");
    RemoveFile("dorinfo1.def");
    WriteFile(c.file_name, c.contents);
    // The node number is part of the file name, so it has to be 1 for DORINFO1.DEF to be looked
    // up.
    session.NodeNumber = 1;
    EXPECT_EQ(Load(door::kDropFileDorinfo), -1);
    ExpectOutcome(c.want);
  }
}

// Each file holds a different caller, so the name that arrives shows which file was opened.
TEST_F(DropFileTest, DorinfoNameFollowsTheNode) {
  WriteFile("DORINFO12.DEF", Lines(DorinfoLines({{7, "NODE"}, {8, "TWELVE"}})));
  WriteFile("dorinfo0.def", Lines(DorinfoLines({{7, "NODE"}, {8, "ZERO"}})));
  session.NodeNumber = 12;
  EXPECT_EQ(Load(door::kDropFileDorinfo), -1);
  EXPECT_EQ(session.UserFullName, "NODE TWELVE");
  EXPECT_EQ(session.NodeNumber, 12);

  // /N0 reads DORINFO0.DEF, and the node then becomes 1.
  SetParams({"/N0"});
  WriteConfig("DORINFO.DEF");
  EXPECT_EQ(ExitCodeOf([] { door::ReadDoorConfig(); }), -1);
  EXPECT_EQ(session.NodeNumber, 0);
  // The file name is built from node 0 before the node is raised to 1; in the other order
  // DORINFO1.DEF would be looked for, which is not on the drive.
  EXPECT_EQ(Load(door::kDropFileDorinfo), -1);
  EXPECT_EQ(session.UserFullName, "NODE ZERO");
  EXPECT_EQ(session.NodeNumber, 1);
}

TEST_F(DropFileTest, PathFromTheDSwitch) {
  // A BBS gives its node directory as a path; the switch upper-cases it and the
  // drive map finds the lower-case host names.
  WriteFile("bbs/node1/door.sys", Lines(DoorSysLines({{10, "Path Caller"}})));
  // The three forms cover a drive letter, a path from the root of the current drive with a closing
  // backslash, and forward slashes. All must lead to the same folder, whether or not the path ends
  // in a separator.
  for (const std::string param : {"/Dc:\\bbs\\node1", "/D\\bbs\\node1\\", "/D/bbs/node1"}) {
    SCOPED_TRACE(param);
    SetParams({param});
    WriteConfig("DOOR.SYS");
    EXPECT_EQ(ExitCodeOf([] { door::ReadDoorConfig(); }), -1);
    // Without this the name read in the previous pass would satisfy the check below even if
    // nothing was loaded.
    session.UserFullName.Clear();
    EXPECT_EQ(Load(door::kDropFileDoorSys), -1);
    EXPECT_EQ(session.UserFullName, "Path Caller");
  }
}

TEST_F(DropFileTest, LinuxPathOnARootDrive) {
  // With C: mapped to the host root, the BBS's own absolute path works as /D.
  std::string error;
  // This replaces the fixture's mapping of C: to the temporary folder. The test stops here on
  // failure, as the host path given below means nothing under the old mapping.
  ASSERT_TRUE(platform::dos::InitDrives("C=/", error)) << error;
  WriteFile("Node1/DOOR.SYS", Lines(DoorSysLines({{10, "Root Caller"}})));
  // dir_ is the host path of the temporary folder, where WriteFile still puts its files whatever
  // C: is mapped to.
  SetParams({"/D" + dir_ + "/Node1"});
  WriteConfig("DOOR.SYS");
  EXPECT_EQ(ExitCodeOf([] { door::ReadDoorConfig(); }), -1);
  EXPECT_EQ(Load(door::kDropFileDoorSys), -1);
  EXPECT_EQ(session.UserFullName, "Root Caller");
}

TEST_F(DropFileTest, MissingFilesEndTheProgram) {
  // The node matters only for DORINFO, whose message must show the name that was tried: node 0
  // reports DORINFO0.DEF, not DORINFO1.DEF.
  struct Case {
    std::uint8_t type;
    std::uint8_t node;
    std::string message;
  };
  const std::vector<Case> cases = {
      {door::kDropFileDoorSys, 1, "HEY! DOOR.SYS Can't be opened for input!"},
      {door::kDropFileDorinfo, 1, "HEY! DORINFO1.DEF Can't be opened for input!"},
      {door::kDropFileDorinfo, 0, "HEY! DORINFO0.DEF Can't be opened for input!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    screen.Reset();
    session.NodeNumber = c.node;
    // The folder does not exist, so opening fails for every case; the message still gives the bare
    // file name without the path.
    session.DropFilePath = "NOWHERE\\";
    EXPECT_EQ(Load(c.type), 1);
    // The error text starts on a new line, so from a freshly reset screen it lands on row 2 and
    // row 1 stays empty.
    EXPECT_EQ(ScreenRow(1), "");
    EXPECT_EQ(ScreenRow(2), c.message);
  }
}

// A drop file that lacks the lines the door needs, or a number of minutes, is a
// set-up error naming the file, as a missing one is.
TEST_F(DropFileTest, BrokenFilesEndTheProgram) {
  struct Case {
    const char* name;
    std::uint8_t type;
    std::string file_name;
    std::string contents;
    std::string message;
  };
  const std::string too_short = "HEY! DOOR.SYS Has fewer than 20 lines!";
  const std::string no_minutes = "HEY! DOOR.SYS Line 19 (minutes left) is not a number!";
  const std::string dorinfo_short = "HEY! DORINFO1.DEF Has fewer than 12 lines!";
  const std::string dorinfo_no_minutes = "HEY! DORINFO1.DEF Line 12 (minutes left) is not a number!";
  const std::uint8_t doorsys = door::kDropFileDoorSys;
  const std::uint8_t dorinfo = door::kDropFileDorinfo;
  const std::vector<Case> cases = {
      {"empty", doorsys, "DOOR.SYS", "", too_short},
      {"5 lines", doorsys, "door.sys", Lines(DoorSysLines({}, 5)), too_short},
      {"19 lines", doorsys, "DOOR.SYS", Lines(DoorSysLines({}, 19)), too_short},
      {"Ctrl-Z after line 12", doorsys, "DOOR.SYS", Lines(DoorSysLines({}, 12)) + "\x1a" + Lines(DoorSysLines({})),
       too_short},
      {"bytes without a line end", doorsys, "DOOR.SYS", std::string("\x93\x07\xfe\x00k\x8f\x01", 7), too_short},
      {"minutes not a number", doorsys, "DOOR.SYS", Lines(DoorSysLines({{19, "sixty"}})), no_minutes},
      {"minutes empty", doorsys, "DOOR.SYS", Lines(DoorSysLines({{19, ""}})), no_minutes},
      {"minutes and a blank", doorsys, "DOOR.SYS", Lines(DoorSysLines({{19, "60 "}})), no_minutes},
      {"DORINFO empty", dorinfo, "DORINFO1.DEF", "", dorinfo_short},
      {"DORINFO 11 lines", dorinfo, "dorinfo1.def", Lines(DorinfoLines({}, 11)), dorinfo_short},
      {"DORINFO minutes not a number", dorinfo, "DORINFO1.DEF", Lines(DorinfoLines({{12, "lots"}})),
       dorinfo_no_minutes},
      {"DORINFO minutes empty", dorinfo, "DORINFO1.DEF", Lines(DorinfoLines({{12, ""}}, 12)), dorinfo_no_minutes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases switch between both file types and both spellings, so all four names are cleared
    // each time.
    for (const char* stale : {"DOOR.SYS", "door.sys", "DORINFO1.DEF", "dorinfo1.def"}) RemoveFile(stale);
    WriteFile(c.file_name, c.contents);
    screen.Reset();
    session.NodeNumber = 1;
    EXPECT_EQ(Load(c.type), 1);
    EXPECT_EQ(ScreenRow(1), "");
    EXPECT_EQ(ScreenRow(2), c.message);
  }
}

// Builds on DropFileTest for Load, whose starting values of port 0 and rate 1234 must be replaced
// by the log-on as well.
class LocalLogonTest : public DropFileTest {
 protected:
  void SetSysop(const char* first, const char* last) {
    session.SysopFirstName = first;
    session.SysopLastName = last;
  }
};

TEST_F(LocalLogonTest, EnterAloneTakesTheSysopName) {
  SetSysop("JOHN", "SMITH");
  // The key has to be waiting before Load, since the log-on reads the name before it returns.
  keyboard.Type("\r");
  EXPECT_EQ(Load(door::kDropFileLocal), -1);
  // No file supplies these values: the local log-on itself sets port 65535, rate 0, 120 minutes
  // and graphics 3.
  ExpectOutcome({65535, true, 0, "JOHN SMITH", 120, 3});
  EXPECT_TRUE(session.AnsiEnabled);
  // An empty line, the heading, the name prompt, the input marker.
  EXPECT_EQ(ScreenRow(1), "");
  EXPECT_EQ(PlainRow(2), "Running door locally....");
  EXPECT_EQ(PlainRow(3), "Enter your name [hit enter for JOHN SMITH]");
  EXPECT_EQ(PlainRow(4), ">");
}

TEST_F(LocalLogonTest, SysopWithoutLastName) {
  SetSysop("JOHN", "");
  keyboard.Type("\r");
  EXPECT_EQ(Load(door::kDropFileLocal), -1);
  // The joining blank stays in the stored name when the last name is empty, while the prompt below
  // shows the name without it.
  EXPECT_EQ(session.UserFullName, "JOHN ");
  EXPECT_EQ(PlainRow(3), "Enter your name [hit enter for JOHN]");
}

TEST_F(LocalLogonTest, TypedNameAsTyped) {
  SetSysop("JOHN", "SMITH");
  keyboard.Type("  Test User\r");
  EXPECT_EQ(Load(door::kDropFileLocal), -1);
  EXPECT_EQ(session.UserFullName, "  Test User");
  // The marker is followed by one blank, then the two typed ones, which makes three before the
  // name.
  EXPECT_EQ(PlainRow(4), ">   Test User");
}

// Nobody at the local keyboard. No terminal at all is a set-up error naming it, exit
// code 1, before any prompt; a name prompt nobody answers ends at the inactivity
// limit, counted from the last key, as any key wait does. The fault pinned down:
// `vorlask /L` with no terminal waited at the name prompt forever.
TEST_F(LocalLogonTest, NobodyAtTheKeyboardEndsTheLogOn) {
  SetSysop("JOHN", "SMITH");
  session.InactivityMinutes = 5;
  platform::console::ConsoleTerminal headless(screen, clock, platform::console::ConsoleDevice{}, -1);
  platform::console::InstallConsole(&headless);
  EXPECT_EQ(Load(door::kDropFileLocal), 1);
  EXPECT_EQ(PlainRow(2), "No local keyboard for the local log-on (/L needs a terminal)");
  platform::console::InstallConsole(nullptr);

  screen.ClearWindow();
  keyboard.Type("Jo");
  const std::uint64_t started = clock.SteadyMs();
  EXPECT_EQ(Load(door::kDropFileLocal), 0);
  EXPECT_EQ(clock.SteadyMs() - started, 5 * 60 * 1000u) << "five minutes after the last key";
  EXPECT_EQ(PlainRow(4), "> Jo");
  EXPECT_EQ(PlainRow(5), "No activity in 5 minutes - quitting!");
}

TEST_F(LocalLogonTest, FirstParameterNamesThePositiveNode) {
  struct Case {
    std::string param;
    std::uint8_t node;
  };
  // The node is kept in 8 bits: 300 - 256 = 44, and 70000 - 273 * 256 = 112. A switch, zero or a
  // negative number leaves the node as it was; -5 is turned down before it is narrowed, or it
  // would give 251.
  const std::vector<Case> cases = {{"3", 3}, {"300", 44}, {"/L", 1}, {"0", 1}, {"-5", 1}, {"70000", 112}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    SetParams({c.param});
    // Puts back the value that a rejected parameter must leave standing, since the previous pass
    // may have changed it.
    session.NodeNumber = 1;
    keyboard.Type("\r");
    EXPECT_EQ(Load(door::kDropFileLocal), -1);
    EXPECT_EQ(session.NodeNumber, c.node);
  }
}

}  // namespace
}  // namespace door_session_tests
