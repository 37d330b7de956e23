// Session start and end with the real binary: set-up errors reach the sysop's
// terminal only, with exit code 1; a remote session ends with the caller's colours
// reset and exit code 0.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"

namespace {

class SessionStart : public ::testing::Test {
 protected:
  void SetUp() override {
    options.working_directory = drive.path() + "/DOORS";
    drive.MakeDir("DOORS");
    drive.MakeDir("NODE1");
    options.env["VORLASK_DRIVES"] = "C=" + drive.path();
    options.caller = e2e::Caller::kSocketPair;
    options.args = {"/D\\NODE1"};
  }

  void WriteConfig(const std::string& type, const std::string& rate = "38400") {
    drive.Write("DOORS/vorlask.cfg", e2e::CrLf({"Test BBS", "John Sysop", type, rate}));
  }

  // Starts the door and expects a set-up error: the text on the sysop's side only,
  // exit code 1.
  void ExpectSetupError(const std::string& text) {
    ASSERT_TRUE(door.Start(options));
    EXPECT_TRUE(door.WaitSysop(text)) << door.SysopOutput();
    EXPECT_EQ(door.WaitExit(), 1);
    EXPECT_EQ(door.CallerOutput(), "");
  }

  e2e::TempDir drive;
  e2e::Options options;
  e2e::Door door;
};

TEST_F(SessionStart, MissingConfigurationFile) {
  ExpectSetupError("HEY! Can't Load \"vorlask.cfg\", which is the Config File!");
}

TEST_F(SessionStart, InvalidDropFileType) {
  WriteConfig("DOORSYS");
  ExpectSetupError("The Drop file type you specified, \"DOORSYS\", is not valid!");
}

TEST_F(SessionStart, InvalidRate) {
  WriteConfig("DOOR.SYS", "1200");
  ExpectSetupError("BPS Rate in config file, \"vorlask.cfg\", is not valid!");
}

TEST_F(SessionStart, MissingDropFile) {
  WriteConfig("DOOR.SYS");
  ExpectSetupError("HEY! DOOR.SYS Can't be opened for input!");
}

TEST_F(SessionStart, ZeroMinutesEndsBeforeTheBanner) {
  WriteConfig("DOOR.SYS");
  drive.Write("NODE1/door.sys", e2e::DoorSys("Jane Caller", 0));
  ASSERT_TRUE(door.Start(options));
  EXPECT_TRUE(door.WaitSysop("You ran out of time!"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.CallerOutput().find("Vorlask v1.0"), std::string::npos);
}

TEST_F(SessionStart, RemoteCallerSessionEndsWithColoursReset) {
  WriteConfig("DOOR.SYS");
  // LF-only, lower-case file name: as several Linux BBSes write it.
  const auto lines = vorlask_testing::DoorSysLines(vorlask_testing::DoorSysCaller("Jane Caller", 30), 20);
  drive.Write("NODE1/door.sys", vorlask_testing::JoinLines(lines, "\n"));
  ASSERT_TRUE(door.Start(options));
  ASSERT_TRUE(door.WaitCaller("C:\\DOORS>")) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("Vorlask v1.0"), std::string::npos);
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
  const std::string& out = door.CallerOutput();
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out.substr(out.size() - 4), "\x1b[0m");
}

TEST_F(SessionStart, LocalLogOnWithEnterUsesTheSysopsName) {
  WriteConfig("LOCAL");
  options.caller = e2e::Caller::kNone;
  ASSERT_TRUE(door.Start(options));
  ASSERT_TRUE(door.WaitSysop("hit enter for"));
  door.SysopType("\r");
  EXPECT_TRUE(door.WaitSysop("John Sysop"));
  EXPECT_TRUE(door.WaitSysop("Time Left:"));
  door.SysopType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

// `vorlask /L` with no terminal at all (standard input and output on /dev/null):
// a set-up error on standard error, exit code 1, within seconds. The fault pinned
// down: the door waited at the name prompt forever, with nothing said.
TEST_F(SessionStart, LocalLogOnWithNoTerminalIsASetUpError) {
  WriteConfig("DOOR.SYS");
  options.caller = e2e::Caller::kNone;
  const std::string errors = drive.path() + "/errors";
  options.binary = "/bin/sh";
  options.args = {"-c", "exec \"$0\" /L </dev/null >/dev/null 2>\"$1\"", e2e::BuildDir() + "/vorlask", errors};
  ASSERT_TRUE(door.Start(options));
  EXPECT_EQ(door.WaitExit(e2e::Door::Duration(5000)), 1);
  std::stringstream said;
  said << std::ifstream(errors).rdbuf();
  EXPECT_NE(said.str().find("No local keyboard for the local log-on"), std::string::npos) << said.str();
}

// The sysop's terminal goes away at the name prompt: the keyboard has ended, which
// is a set-up error (exit code 1), not a session.
TEST_F(SessionStart, TheTerminalEndingAtTheNamePromptIsASetUpError) {
  WriteConfig("DOOR.SYS");
  options.caller = e2e::Caller::kNone;
  options.args = {"/L"};
  ASSERT_TRUE(door.Start(options));
  ASSERT_TRUE(door.WaitSysop("hit enter for"));
  door.SysopTerminalCloses();
  EXPECT_EQ(door.WaitExit(e2e::Door::Duration(5000)), 1);
}

}  // namespace
