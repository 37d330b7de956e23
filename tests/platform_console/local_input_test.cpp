// The local keyboard of a terminal, line input for the local log-on, and the
// video service's cursor shape.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <csignal>

#include "platform/console/console_terminal.h"
#include "platform/console/local_console.h"
#include "platform/console/terminal_keyboard.h"
#include "platform/console/video_service.h"
#include "platform/exit_chain.h"
#include "platform/interrupts.h"
#include "platform/process_state.h"
#include "tests/platform_console/pipe_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

using console_test::Pipe;
using platform::console::ConsoleDevice;
using platform::console::ConsoleTerminal;
using platform::console::TerminalKeyboard;

class TerminalKeyboardTest : public ::testing::Test {
 protected:
  TerminalKeyboardTest()
      : console(screen, clock, ConsoleDevice{input.read_fd, output.write_fd, output.write_fd}, -1),
        keyboard(console, clock) {
    std::signal(SIGPIPE, SIG_IGN);
    platform::SetTerminator([](int code) { throw platform::ProgramEnded{code}; });
  }
  ~TerminalKeyboardTest() override { platform::ResetEndSignals(); }

  platform::ScopedProcessState state;  // the terminator goes with it
  Pipe input, output;
  platform::TextScreen screen;
  platform::ManualClock clock;
  ConsoleTerminal console;
  TerminalKeyboard keyboard;
};

TEST_F(TerminalKeyboardTest, AKeyFromTheTerminalStartsTheDrawing) {
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_FALSE(console.Drawing());
  input.Put("\x1b[Ax");
  ASSERT_TRUE(keyboard.KeyWaiting());
  EXPECT_TRUE(console.Drawing());
  EXPECT_EQ(keyboard.ReadKey(), 0);
  EXPECT_TRUE(keyboard.KeyWaiting());  // the scan code is waiting too
  EXPECT_EQ(keyboard.ReadKey(), platform::kScanUp);
  EXPECT_EQ(keyboard.ReadKey(), 'x');
  EXPECT_FALSE(keyboard.KeyWaiting());
}

TEST_F(TerminalKeyboardTest, LoneEscapeArrivesAfterItsTimeout) {
  input.Put("\x1b");
  EXPECT_FALSE(keyboard.KeyWaiting());
  clock.AdvanceMs(common::KeyDecoder::kEscapeWaitMs);
  ASSERT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 27);
}

TEST_F(TerminalKeyboardTest, ATerminalThatClosesEndsAWaitForAKey) {
  input.CloseWrite();
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_TRUE(console.IsLost());
  int code = -1;
  try {
    keyboard.ReadKey();
  } catch (const platform::ProgramEnded& e) {
    code = e.exit_code;
  }
  EXPECT_EQ(code, 0);
}

// A key test only looks for keys: the hang-up of a terminal that has gone ends the
// program in the console's upkeep between tests, not inside the test.
TEST_F(TerminalKeyboardTest, AHangUpOfAGoneTerminalEndsTheProgramInTheUpkeepNotInAKeyTest) {
  platform::InstallEndSignals();
  input.CloseWrite();
  std::raise(SIGHUP);
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_TRUE(console.IsLost());
  int code = -1;
  try {
    console.Tend();
  } catch (const platform::ProgramEnded& e) {
    code = e.exit_code;
  }
  EXPECT_EQ(code, 0);
}

// A display calls the upkeep before every byte: it draws a due change only on every
// kTendsPerDrawingCheck-th call, so the clock is not read per byte, and key tests
// never draw.
TEST_F(TerminalKeyboardTest, TheUpkeepDrawsADueChangeOnlyEveryFewCalls) {
  console.StartDrawing();
  console.Refresh();
  (void)output.Take();
  screen.Write("x");
  clock.AdvanceMs(ConsoleTerminal::kRefreshIntervalMs);
  for (int i = 0; i < 2 * static_cast<int>(ConsoleTerminal::kTendsPerDrawingCheck); ++i) {
    EXPECT_FALSE(keyboard.KeyWaiting());
  }
  EXPECT_EQ(output.Take(), "") << "a key test draws nothing";
  for (std::uint32_t i = 1; i < ConsoleTerminal::kTendsPerDrawingCheck; ++i) console.Tend();
  EXPECT_EQ(output.Take(), "");
  console.Tend();
  EXPECT_NE(output.Take(), "");
}

// Once the console has taken the terminal over, a key test reads only after the
// kernel has signalled input: a display tests before every byte, and an idle node
// before every pass of its key-wait loop. A key must still be seen at once, a held
// Esc must still come out, and the signal must be off while a program has the
// terminal (its open file may be shared with the BBS).
TEST_F(TerminalKeyboardTest, WhileInputIsSignalledAKeyIsStillSeenAtOnce) {
  console.TakeOver();
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_FALSE(keyboard.KeyWaiting());
  input.Put("a");
  ASSERT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 'a');
  input.Put("\x1b");
  EXPECT_FALSE(keyboard.KeyWaiting());
  clock.AdvanceMs(common::KeyDecoder::kEscapeWaitMs);
  ASSERT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 27);
  EXPECT_NE(fcntl(input.read_fd, F_GETFL) & O_ASYNC, 0);
  console.HandBack();
  EXPECT_EQ(fcntl(input.read_fd, F_GETFL) & O_ASYNC, 0);
  input.Put("b");  // typed while the program ran
  console.TakeOver();
  ASSERT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 'b');
  console.Finish();
  EXPECT_EQ(fcntl(input.read_fd, F_GETFL) & O_ASYNC, 0);
}

class LineInput : public testing_support::MachineFixture {};

TEST_F(LineInput, EchoesAndEndsAtEnter) {
  keyboard.Type("Jo Bloggs\r");
  EXPECT_EQ(platform::console::ReadLine().text, "Jo Bloggs");
  EXPECT_EQ(ScreenRow(1), "Jo Bloggs");
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 2);
}

TEST_F(LineInput, BackspaceErasesAndOtherKeysAreIgnored) {
  keyboard.Type("\bab\bc\t\x1b");
  keyboard.Press(platform::kScanUp);  // its scan code is no character
  keyboard.Type("d\r");
  EXPECT_EQ(platform::console::ReadLine().text, "acd");
  EXPECT_EQ(ScreenRow(1), "acd");
}

TEST_F(LineInput, StopsAtTheLengthLimit) {
  keyboard.Type("abcdef\bX\r");
  EXPECT_EQ(platform::console::ReadLine(0, 3).text, "abX");
  keyboard.Type(std::string(300, 'z') + "\r");
  EXPECT_EQ(platform::console::ReadLine().text.Length(), 255u);
}

// A line longer than the window wraps; Backspace erases back across the edge.
TEST_F(LineInput, BackspaceAcrossTheWrap) {
  screen.SetWindow(1, 1, 10, 5);
  keyboard.Type("0123456789AB\b\b\b\r");
  EXPECT_EQ(platform::console::ReadLine().text, "012345678");
  EXPECT_EQ(ScreenRow(1), "012345678");
  EXPECT_EQ(ScreenRow(2), "");
}

TEST_F(LineInput, VideoServiceSetsTheCursorShape) {
  platform::console::InstallVideoService();
  platform::Registers regs;
  regs.ax = 0x0100;
  regs.cx = 0x2000;
  platform::Interrupt(platform::kVideoInterrupt, regs);
  EXPECT_EQ(screen.CursorShape(), 0x2000);
  regs.ax = 0x0200;  // other functions change nothing
  regs.cx = 0x0607;
  platform::Interrupt(platform::kVideoInterrupt, regs);
  EXPECT_EQ(screen.CursorShape(), 0x2000);
  platform::SetInterruptHandler(platform::kVideoInterrupt, nullptr);
}

}  // namespace
