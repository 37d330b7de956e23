// A local session in a real terminal: the sysop types at the prompt.
#include <signal.h>

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/e2e/remote_session.h"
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

  // A program for EX in the door's directory, from a shell script's body.
  void WriteProgram(const std::string& name, const std::string& body) {
    drive.Write("DOORS/VORLASK/" + name, "#!/bin/sh\n" + body);
    e2e::MakeExecutable(drive.path() + "/DOORS/VORLASK/" + name);
  }

  // The line that makes a program note it has started, for its body.
  std::string NoteStarted() const { return "echo $$ > " + drive.path() + "/started\n"; }

  // Runs a program with EX and waits until it has noted its start.
  void RunUntilStarted(const std::string& name) {
    door.SysopType("ex " + name + "\r");
    ASSERT_TRUE(e2e::WaitForFile(drive, "started", kProgramStarts));
  }

  static constexpr e2e::Door::Duration kProgramStarts{5000};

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

// A program run with EX leads a process group of its own, so the terminal's
// foreground must go to that group while it runs: a program reading the terminal
// from the background would be stopped. The door takes the foreground back after,
// or its own reads would stop it.
TEST_F(LocalSession, AProgramReadsTheTerminalAndTheDoorTakesItBack) {
  WriteProgram("asker", NoteStarted() + "read answer\necho \"$answer\" > " + drive.path() + "/answer\n");
  LogOn();
  ASSERT_NO_FATAL_FAILURE(RunUntilStarted("asker"));
  door.ForgetOutput();
  door.SysopType("hello\r");
  ASSERT_TRUE(e2e::WaitForFileContents(drive, "answer", kProgramStarts)) << door.SysopOutput();
  EXPECT_EQ(drive.Read("answer"), "hello\n");
  // Once the door has taken over again (its repaint shows the prompt), it reads its
  // terminal: EXIT ends it.
  ASSERT_TRUE(door.WaitSysop("VORLASK>")) << door.SysopOutput();
  door.SysopType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(door.SysopTerminalIsCanonical());
  EXPECT_TRUE(door.NoProcessLeft());
}

// What the sysop typed while a program ran, and the program never read, goes on to
// the prompt: the command runs once the program has ended.
TEST_F(LocalSession, KeysTheProgramLeftUnreadGoOnToThePrompt) {
  WriteProgram("busy", NoteStarted() + "sleep 1\n");
  LogOn();
  ASSERT_NO_FATAL_FAILURE(RunUntilStarted("busy"));
  door.ForgetOutput();
  door.SysopType("ver\r");
  ASSERT_TRUE(door.WaitSysop("A DOS command prompt for your callers", kProgramStarts)) << door.SysopOutput();
  door.SysopType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(door.NoProcessLeft());
}

// The sysop's terminal closes while a program that ignores the hang-up and
// termination signals runs: the door ends the program's group and itself.
TEST_F(LocalSession, TheTerminalClosingDuringAProgramEndsProgramAndDoor) {
  WriteProgram("trapper", "trap '' HUP TERM\n" + NoteStarted() + "sleep 30\n");
  LogOn();
  ASSERT_NO_FATAL_FAILURE(RunUntilStarted("trapper"));
  door.SysopTerminalCloses();
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(door.NoProcessLeft()) << "a process the door started is still running";
}

TEST_F(LocalSession, SigtermRunsTheExitChainAndRestoresTheTerminal) {
  LogOn();
  door.Signal(SIGTERM);
  int code = door.WaitExit();
  EXPECT_GE(code, 0);
  EXPECT_TRUE(door.SysopTerminalIsCanonical());
}

}  // namespace
