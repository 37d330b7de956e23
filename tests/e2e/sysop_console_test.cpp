// The sysop's side on a terminal of the door's own 80 x 25: a local session from a
// drop file is drawn before any key, the last screen stays whole at the end, and a
// program run in a local session shows its output on the sysop's terminal.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/vterm_screen.h"

namespace {

using testing_support::CallerScreen;

class SysopConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.MakeDir("DOORS");
    drive.MakeDir("NODE1");
    options.working_directory = drive.path() + "/DOORS";
    options.env["VORLASK_DRIVES"] = "C=" + drive.path();
    options.args = {"/D\\NODE1"};
  }

  void WriteConfig(const std::string& type, const std::string& rate = "38400") {
    drive.Write("DOORS/vorlask.cfg", e2e::CrLf({"Test BBS", "John Sysop", type, rate}));
  }

  // What the sysop's 25-row terminal shows after everything it was sent.
  bool SysopScreenHasRowStarting(const std::string& text) {
    CallerScreen screen(CallerScreen::Encoding::kUtf8);
    screen.Feed(door.SysopOutput());
    for (int row = 1; row <= CallerScreen::kRows; ++row) {
      if (screen.Row(row).rfind(text, 0) == 0) return true;
    }
    return false;
  }

  e2e::TempDir drive;
  e2e::Options options;
  e2e::Door door;
};

// A drop file that names no port makes a local session; the console must draw it at
// once, though no port opens to tell it the terminal is the sysop's.
TEST_F(SysopConsole, ALocalDropFileSessionIsDrawnBeforeAnyKey) {
  const struct {
    const char* type;
    const char* file;
    std::string contents;
  } cases[] = {
      {"DOOR.SYS", "NODE1/DOOR.SYS", e2e::DoorSys("Jane Caller", 30, "GR", "COM0:")},
      {"DORINFO.DEF", "NODE1/DORINFO1.DEF",
       e2e::CrLf(vorlask_testing::DorinfoLines(
           {{4, "COM0"}, {5, "0 BAUD,N,8,1"}, {7, "JANE"}, {8, "CALLER"}, {12, "30"}}, 12))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    e2e::Door d;
    WriteConfig(c.type);
    drive.Write(c.file, c.contents);
    ASSERT_TRUE(d.Start(options));
    EXPECT_TRUE(d.WaitSysop("DOORS>")) << d.SysopOutput();
    d.SysopType("exit\r");
    EXPECT_EQ(d.WaitExit(), 0);
  }
}

// On a 25-row terminal the end used to write a line end on row 25, scrolling the
// first line of every set-up error away.
TEST_F(SysopConsole, TheFirstLineOfASetUpErrorStaysOnATwentyFiveRowTerminal) {
  const struct {
    const char* type;
    const char* rate;
    const char* first_line;
  } cases[] = {
      {"DOORSYS", "38400", "The Drop file type you specified, \"DOORSYS\", is not valid!"},
      {"DOOR.SYS", "1200", "BPS Rate in config file, \"vorlask.cfg\", is not valid!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    WriteConfig(c.type, c.rate);
    e2e::Door d;
    ASSERT_TRUE(d.Start(options));
    EXPECT_EQ(d.WaitExit(), 1);
    CallerScreen screen(CallerScreen::Encoding::kUtf8);
    screen.Feed(d.SysopOutput());
    bool found = false;
    for (int row = 1; row <= CallerScreen::kRows; ++row) found |= screen.Row(row).find(c.first_line) != std::string::npos;
    EXPECT_TRUE(found) << d.SysopOutput();
  }
}

// The message stays; the status line goes, so the shell that runs next writes on a
// blank row where the cursor was left.
TEST_F(SysopConsole, OutOfTimeStaysOnScreenAndTheCursorEndsOnABlankRow) {
  WriteConfig("DOOR.SYS");
  drive.Write("NODE1/door.sys", e2e::DoorSys("Jane Caller", 0));
  options.caller = e2e::Caller::kSocketPair;
  ASSERT_TRUE(door.Start(options));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(SysopScreenHasRowStarting("You ran out of time!")) << door.SysopOutput();
  CallerScreen screen(CallerScreen::Encoding::kUtf8);
  screen.Feed(door.SysopOutput());
  EXPECT_EQ(screen.Row(CallerScreen::kRows), "") << "the status row is cleared";
  EXPECT_EQ(screen.Row(screen.CursorRow()), "") << "the cursor's row is blank";
  EXPECT_EQ(screen.CursorColumn(), 1);
}

// In a local session the terminal is the sysop's: a program run with EX writes on it
// (it used to get /dev/null, the terminal taken for a caller's channel).
TEST_F(SysopConsole, ExInALocalSessionShowsTheProgramsOutput) {
  WriteConfig("LOCAL");
  options.args = {"/L"};
  ASSERT_TRUE(door.Start(options));
  ASSERT_TRUE(door.WaitSysop("hit enter for"));
  door.SysopType("\r");
  ASSERT_TRUE(door.WaitSysop("DOORS>"));
  door.SysopType("ex echo shown locally\r");
  // The program's output, as typed, after the line's own echo.
  const auto shown = [&] {
    const std::size_t typed = door.SysopOutput().find("shown locally");
    return typed == std::string::npos ? typed : door.SysopOutput().find("shown locally", typed + 1);
  };
  for (int i = 0; i < 60 && shown() == std::string::npos; ++i) {
    door.WaitSysop("\x01 nothing the door writes", e2e::Door::Duration(50));
  }
  ASSERT_NE(shown(), std::string::npos) << door.SysopOutput();
  // The prompt after the program's output (it may come in the same read).
  const std::size_t shown_at = shown();
  for (int i = 0; i < 60 && door.SysopOutput().find("DOORS>", shown_at) == std::string::npos; ++i) {
    door.WaitSysop("\x01 nothing the door writes", e2e::Door::Duration(50));
  }
  ASSERT_NE(door.SysopOutput().find("DOORS>", shown_at), std::string::npos) << door.SysopOutput();
  door.SysopType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0) << door.SysopOutput();
}

}  // namespace
