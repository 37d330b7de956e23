// A local session in a real terminal: the sysop types at the prompt.
#include <signal.h>

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/support/vterm_screen.h"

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

// What the sysop's terminal shows, through libvterm: the prompt, the typed line and
// the status row in its colours.
TEST_F(LocalSession, TheSysopsTerminalShowsThePromptAndTheStatusRow) {
  LogOn();
  door.SysopType("dir /b");
  ASSERT_TRUE(door.WaitSysop("/b"));
  testing_support::CallerScreen screen(testing_support::CallerScreen::Encoding::kUtf8);
  screen.Feed(door.SysopOutput());
  bool prompt_found = false;
  for (int row = 1; row <= 24; ++row) prompt_found |= screen.Row(row) == "C:\\DOORS\\VORLASK>dir /b";
  EXPECT_TRUE(prompt_found);
  const std::string status = screen.Row(25);
  EXPECT_EQ(status.substr(0, 8), " Node #1");
  EXPECT_NE(status.find("John Sysop"), std::string::npos) << status;
  EXPECT_NE(status.find("Time Left: 120mins"), std::string::npos) << status;
  EXPECT_EQ(screen.At(2, 25).foreground, 15);
  EXPECT_EQ(screen.At(2, 25).background, 4);
  EXPECT_EQ(screen.At(10, 25).character, 250);
  EXPECT_EQ(screen.At(10, 25).foreground, 3);
  door.SysopType("\r");
  ASSERT_TRUE(door.WaitSysop("VORLASK.CFG"));
  door.SysopType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

TEST_F(LocalSession, SigtermRunsTheExitChainAndRestoresTheTerminal) {
  LogOn();
  door.Signal(SIGTERM);
  int code = door.WaitExit();
  EXPECT_GE(code, 0);
  EXPECT_TRUE(door.SysopTerminalIsCanonical());
}

}  // namespace
