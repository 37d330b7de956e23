// A local session in a real terminal: the sysop types at the prompt.
#include <signal.h>

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace {

class LocalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.Write("DOORS/VORLASK/vorlask.cfg", e2e::CrLf({"Test BBS", "John Sysop", "LOCAL", "38400"}));
    drive.Write("readme.txt", "hello\r\n");
    options.working_directory = drive.path() + "/DOORS/VORLASK";
    options.env["VORLASK_DRIVES"] = "C=" + drive.path();
    options.args = {"/L"};
  }

  // Logs on with the sysop's name and waits for the first prompt.
  void LogOn() {
    ASSERT_TRUE(door.Start(options));
    ASSERT_TRUE(door.WaitSysop("Running door locally"));
    door.SysopType("\r");
    ASSERT_TRUE(door.WaitSysop("VORLASK>")) << door.SysopOutput();
  }

  e2e::TempDir drive;
  e2e::Options options;
  e2e::Door door;
};

TEST_F(LocalSession, TypesAtThePromptAndExitsWithZero) {
  LogOn();
  door.SysopType("ver\r");
  EXPECT_TRUE(door.WaitSysop("Vorlask v1.0"));
  door.SysopType("  ExIt  \r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(door.SysopTerminalIsCanonical());
}

TEST_F(LocalSession, SigtermRunsTheExitChainAndRestoresTheTerminal) {
  LogOn();
  door.Signal(SIGTERM);
  int code = door.WaitExit();
  EXPECT_GE(code, 0);
  EXPECT_TRUE(door.SysopTerminalIsCanonical());
}

}  // namespace
