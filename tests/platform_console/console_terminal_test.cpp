// The console's terminal: when it draws, where notices go, hand-back and the end,
// with pipes standing in for the terminal and a pty where modes matter.
#include "platform/console/console_terminal.h"

#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "platform/clock.h"
#include "tests/platform_console/pipe_fixture.h"
#include "tests/platform_console/drawn_terminal.h"

namespace {

using console_test::Pipe;
using console_test::VtermScreen;
using platform::ManualClock;
using platform::TextScreen;
using platform::console::ConsoleDevice;
using platform::console::ConsoleTerminal;

class ConsoleTerminalTest : public ::testing::Test {
 protected:
  // Without this, a write to a pipe whose read end is closed would kill the test process instead
  // of failing with an error the terminal can notice.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }

  // A console on the pipes, as if they were the sysop's terminal.
  ConsoleTerminal& Terminal(int error_fd = -1) {
    ConsoleDevice d;
    d.input_fd = input.read_fd;
    d.output_fd = output.write_fd;
    d.child_fd = output.write_fd;
    // Replaces the console of an earlier call, so a reference returned before must not be used
    // afterwards. A negative error_fd selects the errors pipe.
    console = std::make_unique<ConsoleTerminal>(screen, clock, d, error_fd < 0 ? errors.write_fd : error_fd);
    return *console;
  }
  ConsoleTerminal& Headless() {
    // A default ConsoleDevice stands for no terminal at all, so only the errors pipe can receive
    // anything.
    console = std::make_unique<ConsoleTerminal>(screen, clock, ConsoleDevice{}, errors.write_fd);
    return *console;
  }

  TextScreen screen;
  ManualClock clock;
  Pipe input, output, errors;
  // Declared last so that it is destroyed first, while the screen, clock and pipes it was given
  // still exist.
  std::unique_ptr<ConsoleTerminal> console;
};

TEST_F(ConsoleTerminalTest, DrawsNothingUntilDrawingStarts) {
  ConsoleTerminal& t = Terminal();
  screen.Write("Running door locally");
  t.Refresh();
  t.RefreshIfDue();
  t.Bell();
  EXPECT_EQ(output.Take(), "");
  t.StartDrawing();
  EXPECT_TRUE(t.Drawing());
  t.Refresh();
  VtermScreen vt(80, 25);
  vt.Feed(output.Take());
  EXPECT_EQ(vt.Glyph(1, 1), U'R');
  // The text is 20 characters long, so its final y lands in column 20.
  EXPECT_EQ(vt.Glyph(20, 1), U'y');
}

TEST_F(ConsoleTerminalTest, RefreshIfDueKeepsToTheRate) {
  ConsoleTerminal& t = Terminal();
  t.StartDrawing();
  t.RefreshIfDue();
  EXPECT_NE(output.Take(), "");  // the first drawing is due at once
  screen.Write("a");
  // Only 10 ms after the first drawing the change has to wait. The next advance adds a whole
  // interval, which makes it due.
  clock.AdvanceMs(10);
  t.RefreshIfDue();
  EXPECT_EQ(output.Take(), "");
  clock.AdvanceMs(ConsoleTerminal::kRefreshIntervalMs);
  t.RefreshIfDue();
  EXPECT_NE(output.Take().find('a'), std::string::npos);
  clock.AdvanceMs(1000);
  t.RefreshIfDue();  // nothing changed: nothing written
  EXPECT_EQ(output.Take(), "");
  screen.Write("b");
  t.Refresh();  // Refresh draws whatever the rate
  EXPECT_NE(output.Take().find('b'), std::string::npos);
}

TEST_F(ConsoleTerminalTest, NoticeWhenHeadlessGoesToStandardErrorAsUtf8) {
  ConsoleTerminal& t = Headless();
  t.Notice("caf\x82 closed");
  // Byte 82h is e acute in code page 437 and becomes C3h A9h in UTF-8. The notice also gains a
  // newline.
  EXPECT_EQ(errors.Take(), "caf\xc3\xa9 closed\n");
  t.SetCallerChannelTest([&](int fd) { return fd == errors.write_fd; });
  t.Notice("User Hung up!");
  EXPECT_EQ(errors.Take(), "");  // never on the caller's channel
}

TEST_F(ConsoleTerminalTest, NoticeBeforeTheSessionDecidedDrawsTheScreen) {
  // StartDrawing is not called here: the notice itself must bring the screen up, and still go to
  // standard error as well.
  ConsoleTerminal& t = Terminal();
  screen.Write("Setup problem");
  t.Notice("Setup problem");
  VtermScreen vt(80, 25);
  vt.Feed(output.Take());
  EXPECT_EQ(vt.Glyph(1, 1), U'S');
  EXPECT_EQ(errors.Take(), "Setup problem\n");
}

TEST_F(ConsoleTerminalTest, NoticeDrawnOnTheTerminalThatIsStandardErrorIsNotRepeated) {
  // Standard error and the terminal share one pipe here, so a second copy of the notice would turn
  // up in the same output.
  ConsoleTerminal& t = Terminal(output.write_fd);
  screen.Write("Setup problem");
  t.Notice("Setup problem");
  const std::string out = output.Take();
  EXPECT_NE(out.find("Setup problem"), std::string::npos);
  // The plain form of a notice ends in a newline right after the text, which tells it apart from
  // the drawn form.
  EXPECT_EQ(out.find("Setup problem\n"), std::string::npos);
}

TEST_F(ConsoleTerminalTest, NoticeWhileDrawingOnlyDraws) {
  ConsoleTerminal& t = Terminal();
  t.StartDrawing();
  screen.Write("User Hung up!");
  t.Notice("User Hung up!");
  EXPECT_NE(output.Take().find("User Hung up!"), std::string::npos);
  EXPECT_EQ(errors.Take(), "");
}

TEST_F(ConsoleTerminalTest, AfterAPortOpensOnTheConsoleNothingIsDrawnOrRead) {
  ConsoleTerminal& t = Terminal();
  t.StopDrawingForGood();
  // Starting after StopDrawingForGood must have no effect, so the notice below can only reach
  // standard error.
  t.StartDrawing();
  EXPECT_FALSE(t.Drawing());
  screen.Write("x");
  t.Refresh();
  t.Notice("Out of time");
  t.Finish();
  EXPECT_EQ(output.Take(), "");
  EXPECT_EQ(errors.Take(), "Out of time\n");
  EXPECT_EQ(t.InputDescriptor(), -1);
  EXPECT_EQ(t.ChildStdioDescriptor(), -1);
}

TEST_F(ConsoleTerminalTest, Descriptors) {
  ConsoleTerminal& h = Headless();
  EXPECT_EQ(h.InputDescriptor(), -1);
  EXPECT_EQ(h.ChildStdioDescriptor(), -1);
  EXPECT_FALSE(h.SameTerminal(output.write_fd));
  ConsoleTerminal& t = Terminal();
  EXPECT_EQ(t.InputDescriptor(), input.read_fd);
  EXPECT_EQ(t.ChildStdioDescriptor(), output.write_fd);
  // The copy has another number but refers to the same pipe, so SameTerminal cannot pass by
  // comparing descriptor numbers alone.
  const int copy = dup(output.write_fd);
  EXPECT_TRUE(t.SameTerminal(copy));
  EXPECT_TRUE(t.SameTerminal(input.read_fd));
  EXPECT_FALSE(t.SameTerminal(errors.write_fd));
  close(copy);
  t.SetCallerChannelTest([&](int fd) { return fd == output.write_fd; });
  EXPECT_EQ(t.ChildStdioDescriptor(), -1);  // never the caller's channel
}

TEST_F(ConsoleTerminalTest, HandBackReleasesAndTakeOverRepaints) {
  ConsoleTerminal& t = Terminal();
  t.StartDrawing();
  screen.Write("C:\\DOORS>");
  t.Refresh();
  // Throws away the first drawing so that the next check sees only what HandBack writes.
  output.Take();
  t.HandBack();
  EXPECT_NE(output.Take().find("\x1b[?25h"), std::string::npos);  // cursor shown for the program
  EXPECT_EQ(t.InputDescriptor(), -1);  // the program reads the keys now
  screen.Write("x");
  t.Refresh();
  // The x is held back while the program has the terminal and appears only with the repaint after
  // TakeOver.
  EXPECT_EQ(output.Take(), "");
  t.TakeOver();
  VtermScreen vt(80, 25);
  // Plays the program's output into the emulator before the repaint. It leaves an o in column 20,
  // which must be blank afterwards, while the x belongs in column 10, after the nine characters of
  // the prompt.
  vt.Feed("program output all over the screen");
  vt.Feed(output.Take());
  EXPECT_EQ(vt.Glyph(10, 1), U'x');
  EXPECT_EQ(vt.Glyph(20, 1), U' ');
  EXPECT_EQ(t.InputDescriptor(), input.read_fd);
}

TEST_F(ConsoleTerminalTest, FinishLeavesTheScreenWithTheCursorBelowOnce) {
  ConsoleTerminal& t = Terminal();
  t.Finish();
  EXPECT_EQ(output.Take(), "");  // never drawn: the terminal is left as it was
  // A fresh console, since the first one has already finished.
  ConsoleTerminal& d = Terminal();
  d.StartDrawing();
  screen.Write("bye");
  d.Finish();
  VtermScreen vt(80, 26);
  vt.Feed(output.Take());
  EXPECT_EQ(vt.Glyph(1, 1), U'b');
  EXPECT_EQ(vt.CursorRow(), 2);  // below the last line written
  // A second Finish, or a Refresh after it, must not touch a terminal that has been given back.
  d.Finish();
  d.Refresh();
  EXPECT_EQ(output.Take(), "");
}

TEST_F(ConsoleTerminalTest, ATerminalThatGoesAwayIsLost) {
  ConsoleTerminal& t = Terminal();
  t.StartDrawing();
  // With no reader left the next write fails, and Refresh is the call that has to notice it.
  output.CloseRead();
  t.Refresh();
  EXPECT_TRUE(t.IsLost());
  EXPECT_FALSE(t.Drawing());
  EXPECT_EQ(t.InputDescriptor(), -1);
}

// A pty, the real thing: raw while the door runs, its own modes for a program and at
// the end, and after a crash.
class PtyConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Lets the crash test read until nothing is left: the read then fails instead of blocking, as
    // the slave side is still open here.
    fcntl(master, F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    close(master);
    close(slave);
  }
  // Runs body in a child process (terminal modes are saved once per process); its
  // wait status.
  template <typename F>
  int InChild(F body) {
    const pid_t pid = fork();
    if (pid == 0) {
      // The crash test aborts on purpose, and this keeps it from leaving a core file.
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      body();
      // Leaves without running the exit handlers and stream flushes the child inherited from the
      // test program.
      _exit(0);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
  }
  // Asks the terminal itself, not the process, so the parent sees the modes the child left behind.
  bool Canonical() const {
    termios t{};
    tcgetattr(slave, &t);
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
  }
  int master = -1, slave = -1;
};

// A step in the child that fails exits with this code.
constexpr int kWrongModes = 10;

// Raw here means that both line editing and echo are off; one of them alone is not enough.
bool SlaveIsRaw(int slave) {
  termios now{};
  tcgetattr(slave, &now);
  return !(now.c_lflag & ICANON) && !(now.c_lflag & ECHO);
}

TEST_F(PtyConsoleTest, RawWhileRunningOwnModesForAProgramAndAtTheEnd) {
  const int status = InChild([&] {
    TextScreen screen;
    ManualClock clock;
    ConsoleTerminal t(screen, clock, ConsoleDevice{slave, slave, slave}, -1);
    t.Start();
    // A failed expectation in the child would not reach the parent's test result, so each step
    // reports through its own exit code: 10 after Start, 11 after HandBack, 12 after TakeOver.
    if (!SlaveIsRaw(slave)) _exit(kWrongModes);
    t.HandBack();
    if (SlaveIsRaw(slave)) _exit(kWrongModes + 1);
    t.TakeOver();
    if (!SlaveIsRaw(slave)) _exit(kWrongModes + 2);
    t.Finish();
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Canonical());
}

TEST_F(PtyConsoleTest, ACrashRestoresTheModesAndStillEndsTheProcess) {
  const int status = InChild([&] {
    TextScreen screen;
    ManualClock clock;
    ConsoleTerminal t(screen, clock, ConsoleDevice{slave, slave, slave}, -1);
    t.Start();
    t.StartDrawing();
    t.Refresh();
    if (!SlaveIsRaw(slave)) _exit(kWrongModes);
    // Ends the child with no Finish and no destructor, so only handling of the signal itself can
    // restore the modes.
    std::abort();
  });
  // The process must still die of the signal. If it exited instead, the message shows the code, 10
  // meaning the terminal never became raw.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_TRUE(Canonical());
  char buf[16384];
  std::string shown;
  ssize_t n;
  while ((n = read(master, buf, sizeof buf)) > 0) shown.append(buf, static_cast<std::size_t>(n));
  EXPECT_NE(shown.find("\x1b[?25h"), std::string::npos);  // the cursor is shown again
}

}  // namespace
