// DOOR32.SYS: its line rules, files as BBS packages write them (the caller's handle
// a real descriptor of the test), the set-up errors, and the handle reaching the
// FOSSIL driver as COM1's channel.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "door/session/config.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/session/drop_file_rules.h"
#include "door/start/session_start.h"
#include "host/fossil.h"
#include "platform/fossil/fossil_driver.h"
#include "testing/drop_files.h"
#include "tests/door_session/session_fixture.h"

namespace door_session_tests {
namespace {

using door::Door32Comm;
using door::session;

TEST(Door32LineRules, EachLineByItsRule) {
  struct Case {
    std::string line;
    Door32Comm comm;
    std::int32_t handle;
    bool minutes_given;
    std::uint8_t graphics;
    std::uint8_t node;
  };
  const Door32Comm unknown = Door32Comm::kUnknown;
  const std::vector<Case> cases = {
      {"0", Door32Comm::kLocal, 0, true, 1, 0},
      {"1", Door32Comm::kSerial, 1, true, 3, 1},
      {"2", Door32Comm::kTelnet, 2, true, 3, 2},
      {"3", unknown, 3, true, 5, 3},      // emulation 3 is RIP
      {"4", unknown, 4, true, 3, 4},      // the most graphics: ANSI
      {" 2", Door32Comm::kTelnet, 2, true, 3, 2},  // a leading blank is allowed by the number rule
      {"2 ", unknown, -1, false, 1, 0},   // a trailing blank is not
      {"", unknown, -1, false, 1, 0},
      {"-1", unknown, -1, true, 1, 255},
      {"$10", unknown, 16, true, 3, 16},
      {"300", unknown, 300, true, 3, 44},
      {"2147483648", unknown, -1, false, 1, 0},  // beyond 32 bits: not a number
      {"telnet", unknown, -1, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.line + "\"");
    const common::Text line(c.line);
    EXPECT_EQ(door::Door32CommOf(line), c.comm);
    EXPECT_EQ(door::Door32Handle(line), c.handle);
    EXPECT_EQ(door::Door32MinutesGiven(line), c.minutes_given);
    EXPECT_EQ(door::Door32Graphics(line), c.graphics);
    EXPECT_EQ(door::Door32Node(line), c.node);
  }
}

// An open socket pair for the test's life: the door's end is the handle a BBS
// passes, the other end the caller.
class CallerSocket {
 public:
  CallerSocket() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  ~CallerSocket() {
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
  CallerSocket(const CallerSocket&) = delete;
  CallerSocket& operator=(const CallerSocket&) = delete;
  int door() const { return fds_[0]; }
  int caller() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

// A descriptor number that is certainly not open, and far above the lowest free
// ones, which the door's own opens (the drop file itself) take: a just-closed
// number would be open again by the time the handle is looked at.
int ClosedDescriptor() {
  constexpr int kUnused = 987;
  EXPECT_LT(fcntl(kUnused, F_GETFD), 0);
  return kUnused;
}

using vorlask_testing::Door32Lines;

// What LoadDropFile leaves in the session.
struct Outcome {
  std::uint16_t port;
  bool local;
  std::uint16_t baud;
  std::string name;
  std::int16_t minutes;
  std::uint8_t graphics;
  std::uint8_t node;
};

class Door32Test : public SessionFixture {
 protected:
  ~Door32Test() override {
    // The driver back to an empty setting, so no port map outlives the test.
    std::string error;
    platform::fossil::InstallDriver("", error);
    platform::fossil::ShutdownDriver();
  }

  // LoadDropFile as StartDoorSession calls it: local until the file says otherwise.
  int Load() {
    session.DropFileType = door::kDropFileDoor32Sys;
    session.LocalMode = true;
    session.ComPort = 0;
    session.BaudRate = 1234;
    return ExitCodeOf([] { door::LoadDropFile(); });
  }

  void WriteDoor32(const std::string& name, const std::string& contents) {
    for (const char* stale : {"DOOR32.SYS", "door32.sys"}) RemoveFile(stale);
    WriteFile(name, contents);
  }

  void ExpectOutcome(const Outcome& want) {
    EXPECT_EQ(session.ComPort, want.port);
    EXPECT_EQ(session.LocalMode, want.local);
    EXPECT_EQ(session.BaudRate, want.baud);
    EXPECT_EQ(session.UserFullName, want.name);
    EXPECT_EQ(session.TimeLimitMinutes, want.minutes);
    EXPECT_EQ(session.GraphicsMode, want.graphics);
    EXPECT_EQ(session.NodeNumber, want.node);
  }
};

TEST_F(Door32Test, FilesAsBbsesWriteThem) {
  CallerSocket socket;
  const int h = socket.door();
  const std::string n = "John Q Public";
  struct Case {
    const char* name;
    std::string file_name;
    std::string contents;
    Outcome want;
  };
  const std::vector<Case> cases = {
      {"telnet, CR LF", "DOOR32.SYS", Lines(Door32Lines(h)), {0, false, 38400, n, 60, 3, 3}},
      {"LF only, lower-case name", "door32.sys", Lines(Door32Lines(h), "\n"), {0, false, 38400, n, 60, 3, 3}},
      {"serial line", "DOOR32.SYS", Lines(Door32Lines(h, {{1, "1"}, {3, "115200"}})),
       {0, false, 49664, n, 60, 3, 3}},
      {"local, handle 0", "DOOR32.SYS", Lines(Door32Lines(0, {{1, "0"}, {3, "0"}})),
       {65535, true, 0, n, 60, 3, 3}},
      {"local with a handle that is not open", "DOOR32.SYS",
       Lines(Door32Lines(ClosedDescriptor(), {{1, "0"}})), {65535, true, 38400, n, 60, 3, 3}},
      {"real name with blanks kept as read", "DOOR32.SYS", Lines(Door32Lines(h, {{6, " Mary  Ann Smith "}})),
       {0, false, 38400, " Mary  Ann Smith ", 60, 3, 3}},
      {"empty real name, alias not used", "DOOR32.SYS", Lines(Door32Lines(h, {{6, ""}})),
       {0, false, 38400, "", 60, 3, 3}},
      {"5000 minutes capped as DOOR.SYS's", "DOOR32.SYS", Lines(Door32Lines(h, {{9, "5000"}})),
       {0, false, 38400, n, 999, 3, 3}},
      {"0 minutes", "DOOR32.SYS", Lines(Door32Lines(h, {{9, "0"}})), {0, false, 38400, n, 0, 3, 3}},
      {"ASCII", "DOOR32.SYS", Lines(Door32Lines(h, {{10, "0"}})), {0, false, 38400, n, 60, 1, 3}},
      {"Avatar turns ANSI on", "DOOR32.SYS", Lines(Door32Lines(h, {{10, "2"}})), {0, false, 38400, n, 60, 3, 3}},
      {"RIP", "DOOR32.SYS", Lines(Door32Lines(h, {{10, "3"}})), {0, false, 38400, n, 60, 5, 3}},
      {"the most graphics", "DOOR32.SYS", Lines(Door32Lines(h, {{10, "4"}})), {0, false, 38400, n, 60, 3, 3}},
      {"node 0 becomes 1", "DOOR32.SYS", Lines(Door32Lines(h, {{11, "0"}})), {0, false, 38400, n, 60, 3, 1}},
      {"empty last line", "DOOR32.SYS", Lines(Door32Lines(h, {{11, ""}})), {0, false, 38400, n, 60, 3, 1}},
      {"last line without line end", "DOOR32.SYS", Lines(Door32Lines(h, {}, 10)) + "12",
       {0, false, 38400, n, 60, 3, 12}},
      {"lines after the eleventh ignored", "DOOR32.SYS", Lines(Door32Lines(h)) + "extra\r\n",
       {0, false, 38400, n, 60, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDoor32(c.file_name, c.contents);
    session.NodeNumber = 1;
    session.NodeSwitchGiven = false;
    EXPECT_EQ(Load(), -1) << ScreenRow(2);
    ExpectOutcome(c.want);
  }
}

TEST_F(Door32Test, NodeSwitchWinsOverTheNodeLine) {
  CallerSocket socket;
  WriteDoor32("door32.sys", Lines(Door32Lines(socket.door(), {{11, "3"}})));
  WriteConfig("DOOR32.SYS");
  SetParams({"/N7"});
  EXPECT_EQ(ExitCodeOf([] { door::ReadDoorConfig(); }), -1);
  EXPECT_EQ(Load(), -1);
  EXPECT_EQ(session.NodeNumber, 7);

  SetParams({});
  EXPECT_EQ(ExitCodeOf([] { door::ReadDoorConfig(); }), -1);
  EXPECT_EQ(Load(), -1);
  EXPECT_EQ(session.NodeNumber, 3);
}

TEST_F(Door32Test, BrokenFilesAreSetUpErrorsNamingTheFile) {
  CallerSocket socket;
  const int h = socket.door();
  const int closed = ClosedDescriptor();
  // Open handles that are no channel: the BBS left a file or a folder open.
  const int regular_file = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  const int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(regular_file, 0);
  ASSERT_GE(folder, 0);
  struct Case {
    const char* name;
    std::optional<std::string> contents;  // nullopt: no file
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, "HEY! DOOR32.SYS Can't be opened for input!"},
      {"empty", "", "HEY! DOOR32.SYS Has fewer than 11 lines!"},
      {"10 lines", Lines(Door32Lines(h, {}, 10)), "HEY! DOOR32.SYS Has fewer than 11 lines!"},
      {"Ctrl-Z after line 9", Lines(Door32Lines(h, {}, 9)) + "\x1a" + Lines(Door32Lines(h)),
       "HEY! DOOR32.SYS Has fewer than 11 lines!"},
      {"unknown comm type", Lines(Door32Lines(h, {{1, "3"}})), "HEY! DOOR32.SYS Line 1 (comm type) is not 0, 1 or 2!"},
      // Found by fuzzing: a line shown in the message moved the cursor back over it.
      {"comm type of backspaces does not garble the message",
       Lines(Door32Lines(h, {{1, std::string(40, '\b') + std::string(8, '\0')}})),
       "HEY! DOOR32.SYS Line 1 (comm type) is not 0, 1 or 2!"},
      {"minutes not a number", Lines(Door32Lines(h, {{9, "sixty"}})),
       "HEY! DOOR32.SYS Line 9 (minutes left) is not a number!"},
      {"empty minutes", Lines(Door32Lines(h, {{9, ""}})), "HEY! DOOR32.SYS Line 9 (minutes left) is not a number!"},
      {"telnet handle not open", Lines(Door32Lines(closed)),
       "HEY! DOOR32.SYS Line 2 names handle " + std::to_string(closed) + ", which is not open!"},
      {"serial handle not open", Lines(Door32Lines(closed, {{1, "1"}})),
       "HEY! DOOR32.SYS Line 2 names handle " + std::to_string(closed) + ", which is not open!"},
      {"handle not a number", Lines(Door32Lines(h, {{2, "COM1"}})), "HEY! DOOR32.SYS Line 2 (handle) is not a number!"},
      {"handle shown as its number, never as the line's bytes", Lines(Door32Lines(h, {{2, "$7FFFFFFF"}})),
       "HEY! DOOR32.SYS Line 2 names handle 2147483647, which is not open!"},
      {"negative handle", Lines(Door32Lines(h, {{2, "-1"}})), "HEY! DOOR32.SYS Line 2 names handle -1, which is not open!"},
      {"telnet handle on a regular file", Lines(Door32Lines(regular_file)),
       "HEY! DOOR32.SYS Line 2 names handle " + std::to_string(regular_file) +
           ", a file or folder, no channel!"},
      {"serial handle on a folder", Lines(Door32Lines(folder, {{1, "1"}})),
       "HEY! DOOR32.SYS Line 2 names handle " + std::to_string(folder) +
           ", a file or folder, no channel!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.Reset();
    for (const char* stale : {"DOOR32.SYS", "door32.sys"}) RemoveFile(stale);
    if (c.contents) WriteFile("door32.sys", *c.contents);
    EXPECT_EQ(Load(), 1);
    EXPECT_EQ(ScreenRow(1), "");
    EXPECT_EQ(ScreenRow(2), c.message);
    EXPECT_FALSE(speaker.tones.empty()) << "the set-up error's tones";
    speaker.tones.clear();
  }
  close(regular_file);
  close(folder);
}

// The telnet handle becomes COM1's channel: the door's first FossilInit opens it
// and offers the telnet options a character-mode client needs.
TEST_F(Door32Test, TelnetHandleBecomesCom1) {
  CallerSocket socket;
  std::string error;
  ASSERT_TRUE(platform::fossil::InstallDriver("", error)) << error;
  WriteDoor32("DOOR32.SYS", Lines(Door32Lines(socket.door())));
  ASSERT_EQ(Load(), -1);
  ASSERT_EQ(session.ComPort, 0);
  ASSERT_TRUE(host::FossilInit(session.ComPort, session.BaudRate));
  host::FossilFlushOutput(session.ComPort);
  char got[16] = {};
  const ssize_t n = recv(socket.caller(), got, sizeof got, MSG_DONTWAIT);
  const std::string offers = n > 0 ? std::string(got, static_cast<std::size_t>(n)) : "";
  // IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD.
  EXPECT_NE(offers.find("\xFF\xFB\x01"), std::string::npos);
  EXPECT_NE(offers.find("\xFF\xFB\x03"), std::string::npos);
  platform::fossil::ShutdownDriver();
}

// A port map that names COM1 wins: the handle is not used, so one that is not open
// is no error.
TEST_F(Door32Test, PortMapNamingCom1WinsOverTheHandle) {
  for (const char* setting : {"COM1=stdio", "*=stdio"}) {
    SCOPED_TRACE(setting);
    std::string error;
    ASSERT_TRUE(platform::fossil::InstallDriver(setting, error)) << error;
    WriteDoor32("DOOR32.SYS", Lines(Door32Lines(ClosedDescriptor())));
    EXPECT_EQ(Load(), -1) << ScreenRow(2);
    EXPECT_FALSE(session.LocalMode);
    EXPECT_EQ(session.ComPort, 0);
  }
  // A map that names only other ports leaves COM1 to the handle.
  std::string error;
  ASSERT_TRUE(platform::fossil::InstallDriver("COM2=stdio", error)) << error;
  EXPECT_EQ(Load(), 1);
}

}  // namespace
}  // namespace door_session_tests
