// DOOR32.SYS with the real binary: the BBS passes the caller's telnet socket as an
// inherited descriptor and names it in the drop file, with no port map at all; a
// handle that is not open, or open on a file, is a set-up error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/remote_session.h"
#include "tests/support/vterm_screen.h"

namespace {

using e2e::kDoorPrompt;
using testing_support::CallerScreen;

constexpr int kCallerDescriptor = 5;
// What the door offers a telnet client: IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD.
constexpr const char* kWillEcho = "\xFF\xFB\x01";
constexpr const char* kWillSuppressGoAhead = "\xFF\xFB\x03";

// A DOOR32.SYS as a Linux BBS writes it: LF-only line ends.
std::string Door32Sys(const std::string& comm_type, int handle, const std::string& name, int minutes, int node) {
  const vorlask_testing::LineChanges changes = {
      {1, comm_type}, {6, name}, {9, std::to_string(minutes)}, {11, std::to_string(node)}};
  return vorlask_testing::JoinLines(vorlask_testing::Door32Lines(handle, changes), "\n");
}

class Door32Session : public e2e::RemoteSession {
 protected:
  void SetUp() override {
    RemoteSession::SetUp();
    drive.Write("DOORS/vorlask.cfg", e2e::CrLf({"Test BBS", "John Sysop", "DOOR32.SYS", "38400"}));
    options.caller = e2e::Caller::kHandedOverSocket;
    options.caller_descriptor = kCallerDescriptor;
  }
};

TEST_F(Door32Session, TelnetCallerOnAnInheritedSocket) {
  drive.Write("NODE1/door32.sys", Door32Sys("2", kCallerDescriptor, "Jane Q Caller", 30, 3));
  LogOn();
  const std::string& wire = door.CallerOutput();
  EXPECT_NE(wire.find(kWillEcho), std::string::npos) << "the door offers to echo";
  EXPECT_NE(wire.find(kWillSuppressGoAhead), std::string::npos) << "and to suppress go-aheads";

  // The sysop's status line: the node from the file, the real name, the minutes.
  ASSERT_TRUE(door.WaitSysop("Time Left:"));
  CallerScreen sysop(CallerScreen::Encoding::kUtf8);
  sysop.Feed(door.SysopOutput());
  const std::string status = sysop.Row(25);
  EXPECT_EQ(status.substr(0, 8), " Node #3") << status;
  EXPECT_EQ(status.substr(11, 13), "Jane Q Caller") << status;
  EXPECT_NE(status.find("Time Left: 30 mins"), std::string::npos) << status;
  EXPECT_EQ(door.CallerOutput().find("Time Left"), std::string::npos) << "the status line is the sysop's only";

  // The client's answers to the offers are taken off, and Enter as CR NUL is one Enter.
  door.ForgetOutput();
  door.CallerType("\xFF\xFD\x01\xFF\xFD\x03" "ver\r");
  door.CallerType(std::string(1, '\0'));
  ASSERT_TRUE(door.WaitCaller("Vorlask v1.0")) << door.CallerOutput();
  ASSERT_TRUE(door.WaitCaller(kDoorPrompt)) << door.CallerOutput();
  EXPECT_EQ(door.CallerOutput().find("Bad command"), std::string::npos) << door.CallerOutput();
  door.CallerType("exit\r\n");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

TEST_F(Door32Session, HandleThatIsNotOpenIsASetUpError) {
  options.caller = e2e::Caller::kNone;
  drive.Write("NODE1/door32.sys", Door32Sys("2", 7, "Jane Q Caller", 30, 1));
  ASSERT_TRUE(door.Start(options));
  const std::string message = "HEY! DOOR32.SYS Line 2 names handle 7, which is not open!";
  EXPECT_TRUE(door.WaitSysop(message)) << door.SysopOutput();
  EXPECT_EQ(door.WaitExit(), 1);
  CallerScreen sysop(CallerScreen::Encoding::kUtf8);
  sysop.Feed(door.SysopOutput());
  bool shown = false;
  for (int row = 1; row <= CallerScreen::kRows; ++row) shown = shown || sysop.Row(row) == message;
  EXPECT_TRUE(shown) << "the message stands on a line of its own on the sysop's screen";
  EXPECT_TRUE(door.SysopTerminalIsCanonical());
}

// The door opens descriptors of its own (the drives' roots, the sysop's terminal),
// which take the lowest free numbers: a handle that names one of them was never
// handed over by the BBS and must not become the caller's channel.
TEST_F(Door32Session, AHandleTheDoorOpenedItselfIsNoCallersChannel) {
  options.caller = e2e::Caller::kNone;
  for (int handle : {3, 4, 5}) {
    SCOPED_TRACE(handle);
    e2e::Door d;
    drive.Write("NODE1/door32.sys", Door32Sys("2", handle, "Jane Q Caller", 30, 1));
    ASSERT_TRUE(d.Start(options));
    EXPECT_TRUE(d.WaitSysop("names handle " + std::to_string(handle) + ", which is not open!")) << d.SysopOutput();
    EXPECT_EQ(d.WaitExit(), 1);
  }
}

// A handle the BBS left open on a regular file (its log, say) is no caller's
// channel: a set-up error naming DOOR32.SYS and the line, exit code 1, and the file
// keeps its bytes. The fault pinned down: the door took the file for the caller,
// wrote its banner over it from offset 0 and ended with "User Hung up!".
TEST_F(Door32Session, AHandleOnARegularFileIsASetUpErrorAndTheFileKeepsItsBytes) {
  options.caller = e2e::Caller::kNone;
  const std::string kept = "the BBS's own log line\n";
  drive.Write("bbs.log", kept);
  drive.Write("NODE1/door32.sys", Door32Sys("2", 7, "Jane Q Caller", 30, 1));
  options.args = {"-c", "exec 7<>\"$1\"; exec \"$0\" \"$2\"", e2e::BuildDir() + "/vorlask", drive.path() + "/bbs.log",
                  "/D\\NODE1"};
  options.binary = "/bin/sh";
  ASSERT_TRUE(door.Start(options));
  EXPECT_TRUE(door.WaitSysop("HEY! DOOR32.SYS Line 2 names handle 7, a file or folder, no channel!"))
      << door.SysopOutput();
  EXPECT_EQ(door.WaitExit(), 1);
  EXPECT_EQ(drive.Read("bbs.log"), kept);
  EXPECT_EQ(door.SysopOutput().find("User Hung up!"), std::string::npos);
}

}  // namespace
