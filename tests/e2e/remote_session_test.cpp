// A remote session as the sysop and the caller see it: the status row, the sysop's
// chat and hang-up keys, the time limit, a caller on a pty, and a telnet caller on a
// loopback port reached through socat.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/harness.h"
#include "tests/e2e/remote_session.h"
#include "tests/e2e/telnet_client.h"
#include "tests/support/vterm_screen.h"

namespace {

using e2e::Door;
using e2e::kDoorPrompt;
using testing_support::CallerScreen;

constexpr const char* kAltC = "\x1b" "c";
constexpr const char* kAltH = "\x1b" "h";

// s with A-Z made a-z.
std::string common_lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The rows of a screen that contain text.
bool ScreenHas(const CallerScreen& screen, const std::string& text) {
  for (int row = 1; row <= CallerScreen::kRows; ++row) {
    if (screen.Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

class RemoteSessionTest : public e2e::RemoteSession {};

TEST_F(RemoteSessionTest, StatusRowShowsNodeCallerAndMinutesLeft) {
  options.args.push_back("/N7");
  LogOn();
  ASSERT_TRUE(door.WaitSysop("Time Left:"));
  CallerScreen sysop(CallerScreen::Encoding::kUtf8);
  sysop.Feed(door.SysopOutput());
  const std::string status = sysop.Row(25);
  EXPECT_EQ(status.substr(0, 8), " Node #7") << status;
  EXPECT_EQ(status.substr(11, 11), "Jane Caller") << status;
  EXPECT_NE(status.find("ALT-C to Chat"), std::string::npos) << status;
  EXPECT_NE(status.find("Time Left: 30 mins"), std::string::npos) << status;
  // The status row is the sysop's only.
  EXPECT_EQ(door.CallerOutput().find("Time Left"), std::string::npos);
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

// The caller's terminal's Up arrow recalls the previous command at the real prompt,
// in normal and application mode and cut across two writes; a lone Esc types
// nothing, and no part of a sequence lands in the line.
TEST_F(RemoteSessionTest, CallersUpArrowRecallsThePreviousCommand) {
  LogOn();
  ASSERT_TRUE(CallerCommand("ver"));
  for (const std::string up : {"\x1b[A", "\x1bOA"}) {
    ASSERT_TRUE(CallerCommand(up)) << door.CallerOutput();
    EXPECT_NE(door.CallerOutput().find("Vorlask v1.0"), std::string::npos) << door.CallerOutput();
    EXPECT_EQ(door.CallerOutput().find("Bad command"), std::string::npos) << door.CallerOutput();
  }
  door.ForgetOutput();
  door.CallerType("\x1b[");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  door.CallerType("A\r");
  ASSERT_TRUE(door.WaitCaller(kDoorPrompt)) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("Vorlask v1.0"), std::string::npos) << door.CallerOutput();

  door.ForgetOutput();
  door.CallerType("\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(CallerCommand("ver"));
  EXPECT_NE(door.CallerOutput().find("Vorlask v1.0"), std::string::npos) << door.CallerOutput();
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

TEST_F(RemoteSessionTest, ChatShowsBothSidesTheSameTextAndThePromptGoesOn) {
  LogOn();
  ASSERT_TRUE(door.WaitSysop("Time Left:"));
  door.SysopType(kAltC);
  ASSERT_TRUE(door.WaitCaller("You are now in CHAT, ALT-C quits"));
  // Letters that appear nowhere else in the session, so each wait sees the chat.
  door.SysopType("qz");
  ASSERT_TRUE(door.WaitCaller("qz"));
  door.CallerType("jx");
  ASSERT_TRUE(door.WaitCaller("jx"));
  ASSERT_TRUE(door.WaitSysop("jx"));
  door.SysopType(kAltC);
  ASSERT_TRUE(door.WaitCaller("Chat with ya later.."));
  ASSERT_TRUE(door.WaitSysop("Chat with ya later.."));

  CallerScreen caller;
  caller.Feed(door.CallerOutput());
  CallerScreen sysop(CallerScreen::Encoding::kUtf8);
  sysop.Feed(door.SysopOutput());
  EXPECT_TRUE(ScreenHas(caller, "qzjx"));
  EXPECT_TRUE(ScreenHas(sysop, "qzjx"));
  // The sysop's letters in light blue, the caller's in light red, on both screens.
  for (const CallerScreen* screen : {&caller, &sysop}) {
    for (int row = 1; row <= 24; ++row) {
      const std::size_t at = screen->Row(row).find("qzjx");
      if (at == std::string::npos) continue;
      const int col = static_cast<int>(at) + 1;
      EXPECT_EQ(screen->At(col, row).foreground, 9);
      EXPECT_EQ(screen->At(col + 2, row).foreground, 12);
    }
  }
  // The prompt's line editor goes on waiting and takes the next command.
  EXPECT_TRUE(CallerCommand("ver", kDoorPrompt));
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

TEST_F(RemoteSessionTest, AltHHangsTheCallerUp) {
  LogOn();
  ASSERT_TRUE(door.WaitSysop("Time Left:"));
  door.SysopType(kAltH);
  const int code = door.WaitExit();
  ExpectCleanEnd(code, 0, true);
}

// EX DEL *.* in the door's own folder deleted vorlask.cfg at once and broke the door
// for every node. The interpreter asks on the terminal it is handed, the sysop's,
// and deletes only on Y.
TEST_F(RemoteSessionTest, ExDelAllAsksBeforeDeletingTheDoorsFiles) {
  drive.Write("DOORS/notes.txt", "n");
  LogOn();
  door.ForgetOutput();
  door.CallerType("ex del *.*\r");
  ASSERT_TRUE(door.WaitSysop("Are you sure (Y/N)?")) << door.SysopOutput();
  EXPECT_NE(door.SysopOutput().find("All files in directory will be deleted!"), std::string::npos);
  door.SysopType("n\r");
  ASSERT_TRUE(door.WaitCaller(kDoorPrompt)) << door.CallerOutput();
  EXPECT_TRUE(drive.Exists("DOORS/vorlask.cfg"));
  EXPECT_TRUE(drive.Exists("DOORS/notes.txt"));
  ASSERT_TRUE(CallerCommand("ex del notes.*"));
  EXPECT_FALSE(drive.Exists("DOORS/notes.txt"));  // a pattern that leaves names out asks nothing
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

// A minute's allowance ends by itself, in the second it runs out although the idle
// node sleeps until then; this test waits for the real minute.
// The caller's folder is removed under the node (another node's DELTREE, the sysop):
// DIR there gives a DOS message and the prompt of the nearest folder that exists,
// and CD .. from a folder removed lands in the nearest existing one. The fault
// pinned down: the node stayed in the removed folder, where CD .. said "Invalid
// directory" and DIR "Unable to create listing" until the caller guessed CD \.
TEST_F(RemoteSessionTest, AFolderRemovedUnderTheNodeGivesWayToTheNearestThatExists) {
  drive.MakeDir("FILES/NEW/DEEP");
  LogOn();
  ASSERT_TRUE(CallerCommand("cd \\files\\new\\deep", "C:\\FILES\\NEW\\DEEP>"));
  std::filesystem::remove_all(drive.path() + "/FILES/NEW");
  ASSERT_TRUE(CallerCommand("dir", "C:\\FILES>")) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("Invalid directory"), std::string::npos) << door.CallerOutput();
  ASSERT_TRUE(CallerCommand("dir", "C:\\FILES>")) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("bytes free"), std::string::npos) << "DIR lists the folder it is in now";

  drive.MakeDir("FILES/SUB");
  ASSERT_TRUE(CallerCommand("cd sub", "C:\\FILES\\SUB>"));
  std::filesystem::remove_all(drive.path() + "/FILES/SUB");
  ASSERT_TRUE(CallerCommand("cd ..", "C:\\FILES>")) << door.CallerOutput();
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

// The door counts the whole seconds of the boot-time clock, as this test does, here
// on a clock ten times the machine's pace: the door's minute takes six seconds of the
// machine's. The pty is read some milliseconds after the door writes to it, which the
// fast clock makes ten times longer.
TEST_F(RemoteSessionTest, OneMinuteSessionEndsWhenTheTimeIsUp) {
  constexpr int kRate = 10;
  constexpr std::chrono::milliseconds kReadingLag(50);
  drive.Write("NODE1/door.sys", e2e::DoorSys("Jane Caller", 1));
  const e2e::FastClock clock(options, kRate);
  const auto whole_second = [](std::chrono::milliseconds t) { return std::chrono::floor<std::chrono::seconds>(t); };
  const std::chrono::milliseconds launched = clock.Now();
  LogOn();
  const std::chrono::milliseconds prompted = clock.Now();  // the session started in between
  ASSERT_TRUE(door.WaitSysop("You ran out of time!", Door::Duration(65000 / kRate + 3000)));
  const std::chrono::milliseconds ended = clock.Now();
  EXPECT_GE(ended, whole_second(launched) + std::chrono::seconds(60)) << "not before the minute is up";
  EXPECT_LT(ended, whole_second(prompted) + std::chrono::seconds(60) + std::chrono::milliseconds(500) + kRate * kReadingLag)
      << "within the second the minute is up in";
  const int code = door.WaitExit(Door::Duration(3000));
  EXPECT_EQ(code, 0);
  // The caller is told too, on a row of its own, before the line closes.
  CallerScreen caller;
  caller.Feed(door.CallerOutput());
  bool told = false;
  for (int row = 1; row <= caller.Rows(); ++row) told |= caller.Row(row) == "You ran out of time!";
  EXPECT_TRUE(told) << door.CallerOutput();
}

// Most Linux BBSes hand the door a pty as its standard input and output.
TEST(PtyCaller, GetsAFullSession) {
  e2e::TempDir drive;
  drive.Write("DOORS/vorlask.cfg", e2e::CrLf({"Test BBS", "John Sysop", "DOOR.SYS", "38400"}));
  drive.Write("NODE1/DOOR.SYS", e2e::DoorSys("Pat Caller", 30));
  e2e::Options options;
  options.working_directory = drive.path() + "/DOORS";
  options.env["VORLASK_DRIVES"] = "C=" + drive.path();
  options.caller = e2e::Caller::kPty;
  options.args = {"/D\\NODE1"};
  Door door;
  ASSERT_TRUE(door.Start(options));
  ASSERT_TRUE(door.WaitCaller(kDoorPrompt)) << door.CallerOutput();
  door.CallerType("dir\r");
  EXPECT_TRUE(door.WaitCaller("bytes free"));
  EXPECT_TRUE(door.WaitSysop("Pat Caller"));
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(door.SysopTerminalIsCanonical());
}

// A telnet caller on a loopback port: socat runs the door for the connection with
// the socket as its standard input and output. The test is the telnet client.
class TelnetOverSocat : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.Write("DOORS/vorlask.cfg", e2e::CrLf({"Test BBS", "John Sysop", "DOOR.SYS", "38400"}));
    drive.Write("NODE1/door.sys", e2e::DoorSys("Tel Caller", 30));
  }
  void TearDown() override {
    if (socat_ > 0) {
      kill(socat_, SIGTERM);
      waitpid(socat_, nullptr, 0);
    }
  }

  // socat listening for one connection; the door speaks telnet to it.
  bool StartSocat() {
    const int port = e2e::FreeLoopbackPort();
    socat_ = fork();
    if (socat_ == 0) {
      if (chdir((drive.path() + "/DOORS").c_str()) != 0) _exit(126);
      setenv("VORLASK_DRIVES", ("C=" + drive.path()).c_str(), 1);
      setenv("VORLASK_PORTS", "*=stdio,telnet", 1);
      setenv("VORLASK_CONSOLE", "none", 1);
      const std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr";
      const std::string exec = "EXEC:" + e2e::BuildDir() + "/vorlask /D/NODE1,nofork";
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 2);
      execlp("socat", "socat", listen.c_str(), exec.c_str(), nullptr);
      _exit(127);
    }
    return client.Connect(port);
  }

  bool WaitFor(const std::string& expected, int timeout_ms = 3000) { return client.WaitFor(expected, timeout_ms); }
  void Type(const std::string& s) { client.Type(s); }

  e2e::TempDir drive;
  pid_t socat_ = -1;
  e2e::TelnetClient client;
};

TEST_F(TelnetOverSocat, CallerRunsDirAndExit) {
  ASSERT_TRUE(StartSocat());
  ASSERT_TRUE(WaitFor(kDoorPrompt)) << client.text();
  EXPECT_NE(client.text().find("Vorlask v1.0"), std::string::npos);
  EXPECT_NE(client.offers().find(static_cast<char>(TELNET_TELOPT_ECHO)), std::string::npos);
  EXPECT_NE(client.offers().find(static_cast<char>(TELNET_TELOPT_SGA)), std::string::npos);
  Type("dir\r\n");
  EXPECT_TRUE(WaitFor("bytes free")) << client.text();
  Type("exit\r\n");
  EXPECT_TRUE(WaitFor("\x1b[0m"));
  int status = 0;
  ASSERT_EQ(waitpid(socat_, &status, 0), socat_);
  socat_ = -1;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A byte FFh in what the door sends (a host name holding it, listed by DIR) is
// doubled on the wire and arrives as one byte on the caller's screen.
TEST_F(TelnetOverSocat, ByteFFhReachesTheCallerIntact) {
  drive.Write("DOORS/a\xff" "b.txt", "x");
  ASSERT_TRUE(StartSocat());
  ASSERT_TRUE(WaitFor(kDoorPrompt)) << client.text();
  Type("dir /b\r\n");
  ASSERT_TRUE(WaitFor("C:\\DOORS>", 3000) && WaitFor("VORLASK.CFG")) << client.text();
  // On the screen: one FFh between the a and the b, whichever case the listing uses.
  const std::size_t at = client.text().find('\xff');
  ASSERT_NE(at, std::string::npos) << client.text();
  EXPECT_EQ(common_lower(client.text().substr(at - 1, 3)), std::string("a\xff" "b"));
  // On the wire: doubled.
  EXPECT_NE(client.wire().find(std::string("\xff\xff")), std::string::npos);
  Type("exit\r\n");
  WaitFor("\x1b[0m");
}

}  // namespace
