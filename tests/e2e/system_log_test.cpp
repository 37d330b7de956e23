// The door's log with the real binary: set-up errors, notices and the session's end
// reach the file VORLASK_LOG names (syslog gets the same lines), also when the BBS
// gives the door no screen the sysop sees.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"

namespace {

class SystemLog : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.MakeDir("files");
    drive.MakeDir("door");
    options.working_directory = drive.path() + "/door";
    options.env["VORLASK_DRIVES"] = "C=" + drive.path() + "/files";
    options.env["VORLASK_LOG"] = log_path;
    options.caller = e2e::Caller::kSocketPair;
    options.args = {"/D" + drive.path() + "/door"};
  }

  // The log file's whole text.
  std::string Log() const {
    std::ifstream in(log_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  e2e::TempDir drive;
  std::string log_path = drive.path() + "/door.log";
  e2e::Options options;
  e2e::Door door;
};

// A set-up error with its detail, and the end it caused, are logged.
TEST_F(SystemLog, ASetUpErrorIsLogged) {
  ASSERT_TRUE(door.Start(options));
  EXPECT_EQ(door.WaitExit(), 1);
  const std::string log = Log();
  EXPECT_NE(log.find("HEY! Can't Load \"vorlask.cfg\", which is the Config File!"), std::string::npos) << log;
  EXPECT_NE(log.find("Looked for " + drive.path() + "/door/vorlask.cfg."), std::string::npos) << log;
  EXPECT_NE(log.find("vorlask["), std::string::npos) << log;
  EXPECT_NE(log.find("Node 1: the door ended with a set-up error."), std::string::npos) << log;
}

// A BBS that runs the door with no screen for the sysop and a DOOR32.SYS naming no
// open handle: the error reaches the log though no screen shows it.
TEST_F(SystemLog, ASetUpErrorWithNoScreenIsLogged) {
  drive.Write("door/vorlask.cfg", e2e::CrLf({"BBS", "Jane Sysop", "DOOR32.SYS", "38400"}));
  drive.Write("door/DOOR32.SYS", e2e::CrLf(vorlask_testing::Door32Lines(-1, {{11, "4"}})));
  options.caller = e2e::Caller::kHandedOverSocket;
  options.env["VORLASK_CONSOLE"] = "none";
  ASSERT_TRUE(door.Start(options));
  EXPECT_EQ(door.WaitExit(), 1);
  const std::string log = Log();
  EXPECT_NE(log.find("HEY! DOOR32.SYS Line 2 names handle -1, which is not open!"), std::string::npos) << log;
  EXPECT_NE(log.find("DOOR32.SYS, line 2: \"-1\""), std::string::npos) << log;
}

// A session's end: node, caller, how it ended and the minutes used.
TEST_F(SystemLog, TheSessionsEndIsLogged) {
  drive.Write("door/vorlask.cfg", e2e::CrLf({"BBS", "Jane Sysop", "DOOR.SYS", "38400"}));
  drive.Write("door/DOOR.SYS", e2e::DoorSys("John Q Public", 30));
  options.args.emplace_back("/N4");
  ASSERT_TRUE(door.Start(options));
  ASSERT_TRUE(door.WaitCaller("C:\\>")) << door.CallerOutput();
  door.CallerType("EXIT\r");
  EXPECT_EQ(door.WaitExit(), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("Node 4: the session of John Q Public ended with exit code 0 after 0 minutes."),
            std::string::npos)
      << log;
}

// A log file that cannot be opened is a set-up error naming it.
TEST_F(SystemLog, AnUnwritableLogIsASetUpError) {
  options.env["VORLASK_LOG"] = drive.path() + "/no/such/folder/door.log";
  ASSERT_TRUE(door.Start(options));
  EXPECT_TRUE(door.WaitSysop("VORLASK_LOG: ")) << door.SysopOutput();
  EXPECT_EQ(door.WaitExit(), 1);
}

}  // namespace
