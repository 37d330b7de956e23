// Session start, the fatal set-up error, the exit handler and the exit chain.
#include <string>
#include <vector>

#include "door/session/config.h"
#include "door/session/door_session.h"
#include "door/session/fatal_error.h"
#include "door/start/session_start.h"
#include "door/terminal/colours.h"
#include "platform/exit_chain.h"
#include "testing/drop_files.h"
#include "tests/door_session/session_fixture.h"

namespace door_session_tests {
namespace {

using door::session;

// Function numbers of the FOSSIL driver, as they appear in the calls the fake driver records.
constexpr std::uint8_t kFossilInitFunction = 0x04;
constexpr std::uint8_t kFossilTransmit = 0x01;
constexpr std::uint8_t kFossilDeinitFunction = 0x05;
constexpr std::uint8_t kFossilFlushFunction = 0x08;

class SessionStartTest : public SessionFixture {
 protected:
  // The shell's settings before it calls StartDoorSession.
  void ShellDefaults() {
    door::InitDoorDefaults();
    session.ConfigFileName = "vorlask.cfg";
    session.StatusLineEnabled = true;
    session.StatusForeground = 15;
    session.StatusBackground = 4;
  }
  int Start() {
    ShellDefaults();
    return ExitCodeOf([] { door::StartDoorSession(); });
  }
  // A DOOR.SYS on the drive's root for a caller on COM1 (COM0: for a local one).
  void WriteDoorSys(const std::string& port, const std::string& minutes, const std::string& graphics) {
    const vorlask_testing::LineChanges caller = {{1, port}, {10, "Jane Caller"}, {19, minutes}, {20, graphics}};
    WriteFile("door.sys", Lines(vorlask_testing::DoorSysLines(caller), "\n"));
  }
};

TEST_F(SessionStartTest, DefaultsBeforeTheShell) {
  door::InitDoorDefaults();
  EXPECT_EQ(session.ComPort, 1);
  EXPECT_EQ(session.AnsiForeground, 15);
  EXPECT_EQ(session.StatusForeground, 14);
  EXPECT_EQ(session.StatusBackground, 5);
  EXPECT_TRUE(session.StatusLineEnabled);
  EXPECT_EQ(session.InactivityMinutes, 5);
  EXPECT_EQ(session.ConfigFileName, "door.cfg");
  EXPECT_EQ(screen.TextAttr(), 0x0F);
}

TEST_F(SessionStartTest, LocalLogonSession) {
  WriteConfig("LOCAL");
  SetParams({"5"});
  session.StatusLineEnabled = false;
  // Text on every row, the status row included, makes a row that the start fails to clear show up.
  for (int row = 1; row <= 25; ++row) {
    screen.GotoXY(1, row);
    screen.Write("left by the BBS");
  }
  clock.Set(13, 45, 30);
  keyboard.Type("\r");
  ShellDefaults();
  // ShellDefaults has just switched the status line on; it must be off again, or row 25 could not
  // be expected empty.
  session.StatusLineEnabled = false;
  // Must precede the start, which saves the procedure it finds here and puts DoorExitHandler in
  // its place.
  platform::SetExitProcedure(&RecordPreviousExitProc);
  EXPECT_EQ(ExitCodeOf([] { door::StartDoorSession(); }), -1);

  // All 25 rows cleared, then the window keeps rows 1-24.
  EXPECT_EQ(ScreenRow(25), "");
  EXPECT_EQ(ScreenRow(10), "");
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 24);
  EXPECT_EQ(screen.WindowLeft(), 1);
  EXPECT_EQ(screen.WindowRight(), 80);
  EXPECT_EQ(PlainRow(3), "Enter your name [hit enter for JOHN SMITH]");

  EXPECT_EQ(session.UserFullName, "JOHN SMITH");
  EXPECT_EQ(session.NodeNumber, 5);
  EXPECT_EQ(session.ComPort, 65535);
  EXPECT_TRUE(session.LocalMode);
  EXPECT_TRUE(session.AnsiEnabled);
  EXPECT_EQ(session.TimeLimitMinutes, 120);
  EXPECT_EQ(session.MaxTimeLimit, 999);
  EXPECT_EQ(session.MinimumTimeLeft, 1);
  EXPECT_TRUE(session.TimeLimitEnforced);
  EXPECT_TRUE(session.SysopKeysEnabled);
  EXPECT_EQ(session.StartHour, 13);
  EXPECT_EQ(session.StartMinute, 45);
  EXPECT_EQ(session.StartSecond, 30);
  EXPECT_EQ(session.SavedExitProc, &RecordPreviousExitProc);
  EXPECT_EQ(platform::ExitProcedure(), &door::DoorExitHandler);
  // A local session never touches the FOSSIL driver.
  EXPECT_TRUE(fossil.calls.empty());
}

TEST_F(SessionStartTest, AllowanceCappedAndNegativeKept) {
  WriteConfig("DORINFO.DEF");
  struct Case {
    std::string minutes;
    std::int16_t want;
  };
  for (const Case& c : std::vector<Case>{{"5000", 999}, {"999", 999}, {"40000", -25536}}) {
    SCOPED_TRACE(c.minutes);
    WriteFile("DORINFO1.DEF",
              Lines(vorlask_testing::DorinfoLines({{4, "COM0"}, {5, "0 BAUD,N,8,1"}, {12, c.minutes}}, 12)));
    ShellDefaults();
    session.StatusLineEnabled = false;
    EXPECT_EQ(ExitCodeOf([] { door::StartDoorSession(); }), -1);
    EXPECT_EQ(session.TimeLimitMinutes, c.want);
  }
}

TEST_F(SessionStartTest, PlainLocalCallerHasAnsiOff) {
  WriteConfig("DOOR.SYS");
  WriteDoorSys("COM0:", "60", "NG");
  EXPECT_EQ(Start(), -1);
  EXPECT_FALSE(session.AnsiEnabled);
  EXPECT_EQ(session.GraphicsMode, 1);
  EXPECT_EQ(session.CurrentForeground, 7);
  EXPECT_EQ(screen.TextAttr(), 0x07);
  // A local caller must not cause a driver call, even when the session came from a drop file.
  EXPECT_TRUE(fossil.calls.empty());
}

TEST_F(SessionStartTest, NoFossilDriver) {
  WriteConfig("DOOR.SYS");
  WriteDoorSys("COM1:", "60", "GR");
  fossil.present = false;
  // Exit code 1 marks a set-up error, unlike the 0 of a caller who has no time left.
  EXPECT_EQ(Start(), 1);
  EXPECT_EQ(ScreenRow(2), "You need a FOSSIL DRIVER to run this DOOR!");
  EXPECT_EQ(speaker.tones, (std::vector<std::uint16_t>{800, 1000, 800, 1000, 0}));
}

TEST_F(SessionStartTest, AnsiCallerGetsTheStartingColourFirst) {
  WriteConfig("DOOR.SYS");
  WriteDoorSys("COM1:", "60", "GR");
  EXPECT_EQ(Start(), -1);
  EXPECT_EQ(fossil.CountCalls(kFossilInitFunction), 1);
  // Initialisation has to come before any output, so it must be the first call recorded as well as
  // the only one of its kind.
  EXPECT_EQ(fossil.calls.front().function, kFossilInitFunction);
  EXPECT_EQ(fossil.calls.front().regs.dx, 0);  // COM1 is port 0
  EXPECT_TRUE(session.AnsiEnabled);
  const std::string colours = door::ForegroundSequence(15, 0).Str() + door::BackgroundSequence(0).Str();
  // An empty expected string would match any output, so the comparison below would prove nothing.
  ASSERT_FALSE(colours.empty());
  EXPECT_EQ(fossil.output.substr(0, colours.size()), colours);
}

TEST_F(SessionStartTest, PlainRemoteCallerGetsNoColour) {
  WriteConfig("DOOR.SYS");
  WriteDoorSys("COM2:", "60", "NG");
  EXPECT_EQ(Start(), -1);
  EXPECT_EQ(fossil.CountCalls(kFossilInitFunction), 1);
  EXPECT_EQ(fossil.calls.front().regs.dx, 1);
  EXPECT_FALSE(session.AnsiEnabled);
  // Every ANSI sequence begins with the escape character, so its absence shows that no colour or
  // cursor code was sent.
  EXPECT_EQ(fossil.output.find('\x1b'), std::string::npos);
}

TEST_F(SessionStartTest, NoTimeLeftEndsBeforeTheShell) {
  WriteConfig("DOOR.SYS");
  WriteDoorSys("COM0:", "0", "GR");
  // With 0 minutes the start ends the program itself with code 0; -1 would mean that it returned
  // to the shell.
  EXPECT_EQ(Start(), 0);
}

TEST_F(SessionStartTest, FatalErrorOnTheLocalScreenOnly) {
  session.LocalMode = false;  // a caller is there, yet sees nothing
  // Starting on row 5 shows that the message goes to the line after the cursor, here row 6, and
  // not to a fixed row.
  screen.GotoXY(1, 5);
  EXPECT_EQ(ExitCodeOf([] { door::FatalDoorError("HEY! Something failed"); }), 1);
  EXPECT_EQ(ScreenRow(5), "");
  EXPECT_EQ(ScreenRow(6), "HEY! Something failed");
  // The low four bits are the foreground, here 12, light red; the background is left out of the
  // check.
  EXPECT_EQ(screen.AttrAt(1, 6) & 0x0F, 12);
  EXPECT_EQ(speaker.tones, (std::vector<std::uint16_t>{800, 1000, 800, 1000, 0}));
  EXPECT_EQ(clock.DelayedMs(), 1400u);
  EXPECT_TRUE(fossil.output.empty());
}

TEST_F(SessionStartTest, ExitHandlerRemote) {
  session.LocalMode = false;
  session.SavedExitProc = &RecordPreviousExitProc;
  door::DoorExitHandler();
  EXPECT_EQ(fossil.output, "\x1b[0m");
  std::vector<std::uint8_t> after_writes;
  // Transmit calls are left out, as their number depends on the length of the reset sequence. What
  // remains must be the flush and then the shutdown, because text still waiting needs the driver
  // open.
  for (const auto& call : fossil.calls)
    if (call.function != kFossilTransmit) after_writes.push_back(call.function);
  EXPECT_EQ(after_writes, (std::vector<std::uint8_t>{kFossilFlushFunction, kFossilDeinitFunction}));
  ASSERT_EQ(video_calls_.size(), 1u);
  EXPECT_EQ(video_calls_[0].ah(), 0x01);
  EXPECT_EQ(video_calls_[0].cx, 0x0607);
  EXPECT_EQ(platform::ExitProcedure(), &RecordPreviousExitProc);
}

TEST_F(SessionStartTest, ExitHandlerLocal) {
  session.LocalMode = true;
  session.SavedExitProc = nullptr;
  // A procedure is installed on purpose, so that finding null afterwards proves the handler put
  // back SavedExitProc.
  platform::SetExitProcedure(&RecordPreviousExitProc);
  door::DoorExitHandler();
  EXPECT_TRUE(fossil.calls.empty());
  ASSERT_EQ(video_calls_.size(), 1u);
  EXPECT_EQ(video_calls_[0].cx, 0x0607);
  EXPECT_EQ(platform::ExitProcedure(), nullptr);
}

TEST_F(SessionStartTest, ExitChainRunsTheHandlerThenItsPredecessor) {
  // After a normal start, and after a fatal error inside the start (no config file).
  WriteConfig("LOCAL");
  // The second pass fails while reading its configuration, yet expects the same events. The
  // handler must therefore be in place before the start does anything that can fail.
  for (bool config_present : {true, false}) {
    SCOPED_TRACE(config_present);
    if (!config_present) RemoveFile("vorlask.cfg");
    exit_events.clear();
    keyboard.Type("\r");
    ShellDefaults();
    // Needed in each pass, since running the chain leaves no exit procedure installed.
    platform::SetExitProcedure(&RecordPreviousExitProc);
    int code = ExitCodeOf([] {
      door::StartDoorSession();
      // Reached only when the start succeeds; it ends the program so that the chain runs in the
      // first pass too.
      platform::Halt(0);
    });
    EXPECT_EQ(code, config_present ? 0 : 1);
    // The "cursor" entry comes from the fixture's video handler when DoorExitHandler resets the
    // cursor shape, so it stands for that handler having run before its predecessor.
    EXPECT_EQ(exit_events, (std::vector<std::string>{"cursor", "previous"}));
    EXPECT_EQ(platform::ExitProcedure(), nullptr);
  }
}

}  // namespace
}  // namespace door_session_tests
