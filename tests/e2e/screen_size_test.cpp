// The caller's screen of any size, with libvterm as the caller's terminal at that
// size and xterm.js showing the same bytes alike: telnet's window-size report (or VORLASK_SCREEN) sizes the pages, a long
// line pages by the rows it wraps to, a Unix text file starts every line at column
// 1, a line longer than a narrow screen edits in place, the prompt and half-typed
// line come back after a chat, CLS clears the caller's screen, and a three-digit
// node shows whole on the sysop's status line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "tests/e2e/harness.h"
#include "tests/e2e/remote_session.h"
#include "tests/e2e/xterm_screen.h"
#include "tests/support/vterm_screen.h"

namespace {

using e2e::Door;
using e2e::kDoorPrompt;
using testing_support::CallerScreen;

constexpr const char* kMorePrompt = "Press enter to continue...";
const std::string kCallerHome("\0G", 2);  // a caller's 0 and a PC scan code

// The telnet report of a window of columns x rows (IAC SB NAWS ... IAC SE).
std::string Naws(int columns, int rows) {
  std::string s = "\xFF\xFA\x1F";
  for (int v : {columns, rows}) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v & 0xFF);
  }
  return s + "\xFF\xF0";
}

// The caller's bytes with telnet's commands taken out and a doubled FFh made one.
std::string WithoutTelnet(const std::string& wire) {
  std::string out;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] != '\xFF') {
      out += wire[i];
    } else if (i + 1 < wire.size() && wire[i + 1] == '\xFF') {
      out += wire[++i];
    } else if (i + 1 < wire.size() && static_cast<unsigned char>(wire[i + 1]) >= 0xFB) {
      i += 2;  // WILL, WONT, DO, DONT and their option
    } else {
      ++i;
    }
  }
  return out;
}

class ScreenSizeTest : public e2e::RemoteSession {
 protected:
  void SetUp() override {
    RemoteSession::SetUp();
    options.telnet = true;
  }
  // Logs on and reports the caller's window; the door has taken the report once the
  // echo of a key sent after it comes back.
  void LogOnAt(int columns, int rows) {
    LogOn();
    const std::size_t from = door.CallerOutput().size();
    door.CallerType(Naws(columns, rows) + "\r");
    ASSERT_TRUE(WaitAfter(kDoorPrompt, from)) << door.CallerOutput();
  }
  // The caller types keys and waits until marker has come back after them.
  void TypeAndWait(const std::string& keys, const std::string& marker) {
    const std::size_t from = door.CallerOutput().size();
    door.CallerType(keys);
    ASSERT_TRUE(WaitAfter(marker, from)) << "no echo of " << marker;
  }
  // Everything the caller was sent, shown on a terminal of its size, and the same
  // bytes on xterm.js, which must show every row and the cursor as libvterm does.
  void Show(CallerScreen& screen) {
    const std::string bytes = WithoutTelnet(door.CallerOutput());
    screen.Feed(bytes);
    std::string why_not;
    if (!e2e::XtermAvailable(why_not)) {
      std::printf("xterm.js not compared: %s\n", why_not.c_str());
      return;
    }
    const std::optional<e2e::XtermScreen> xterm = e2e::ShowOnXterm(bytes, screen.Columns(), screen.Rows());
    ASSERT_TRUE(xterm.has_value()) << "xterm.js did not run";
    for (int row = 1; row <= screen.Rows(); ++row) {
      EXPECT_EQ(xterm->rows[static_cast<std::size_t>(row - 1)], screen.Row(row)) << "xterm.js, row " << row;
    }
    EXPECT_EQ(xterm->cursor_column, screen.CursorColumn()) << "xterm.js cursor";
    EXPECT_EQ(xterm->cursor_row, screen.CursorRow()) << "xterm.js cursor";
  }
  // The first screen row, from the top, that holds text; 0 when none does.
  static int RowHolding(const CallerScreen& screen, const std::string& text) {
    for (int row = 1; row <= screen.Rows(); ++row) {
      if (screen.Row(row).find(text) != std::string::npos) return row;
    }
    return 0;
  }
  // The caller runs a command and waits for the prompt after it.
  void Command(const std::string& line) {
    const std::size_t from = door.CallerOutput().size();
    door.CallerType(line + "\r");
    ASSERT_TRUE(WaitAfter(kDoorPrompt, from)) << "no prompt after " << line;
  }
  void End() {
    door.CallerType("exit\r");
    EXPECT_EQ(door.WaitExit(), 0);
  }
};

struct Size {
  int columns, rows;
};

class PageSizes : public ScreenSizeTest, public ::testing::WithParamInterface<Size> {};

// A file of short lines: the More prompt comes on the caller's last row, with the
// file's first line on the top row and nothing of the next page sent yet.
TEST_P(PageSizes, TheWindowSizeReportSizesThePages) {
  const Size size = GetParam();
  std::string text;
  for (int i = 1; i <= 120; ++i) text += "Line " + std::to_string(i) + "\r\n";
  drive.Write("DOORS/short.txt", text);
  LogOnAt(size.columns, size.rows);
  const std::size_t from = door.CallerOutput().size();
  door.CallerType("type short.txt\r");
  ASSERT_TRUE(WaitAfter(kMorePrompt, from)) << door.CallerOutput();
  CallerScreen screen(CallerScreen::Encoding::kPcBytes, size.rows, size.columns);
  Show(screen);
  EXPECT_EQ(screen.Row(1), "Line 1");
  EXPECT_EQ(screen.Row(size.rows - 1), "Line " + std::to_string(size.rows - 1));
  EXPECT_EQ(screen.Row(size.rows), kMorePrompt);
  EXPECT_EQ(door.CallerOutput().find("Line " + std::to_string(size.rows) + "\r"), std::string::npos);
  door.CallerType("n");
  ASSERT_TRUE(WaitAfter(kDoorPrompt, from));
  End();
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageSizes, ::testing::Values(Size{80, 24}, Size{132, 40}, Size{80, 50}, Size{60, 20}),
                         [](const ::testing::TestParamInfo<Size>& p) {
                           return std::to_string(p.param.columns) + "x" + std::to_string(p.param.rows);
                         });

// Lines of 120 characters take two rows of 80 or 60 columns and one of 132: the
// first page ends where the screen is full, with the file's first line still at
// the top and nothing after the last row sent.
struct WrapCase {
  Size size;
  int last_line_sent;  // the line in whose rows the prompt came
};

class WrappedPages : public ScreenSizeTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrappedPages, WrappedLinesPageByTheRowsTheyTake) {
  const WrapCase c = GetParam();
  std::string text;
  for (int i = 1; i <= 60; ++i) {
    std::string line = "L" + std::to_string(100 + i) + " ";
    line += std::string(120 - line.size(), static_cast<char>('a' + i % 26));
    text += line + "\r\n";
  }
  drive.Write("DOORS/wide.txt", text);
  LogOnAt(c.size.columns, c.size.rows);
  const std::size_t from = door.CallerOutput().size();
  door.CallerType("type wide.txt\r");
  ASSERT_TRUE(WaitAfter(kMorePrompt, from)) << door.CallerOutput();
  CallerScreen screen(CallerScreen::Encoding::kPcBytes, c.size.rows, c.size.columns);
  Show(screen);
  EXPECT_EQ(screen.Row(1).substr(0, 5), "L101 ") << "the first line is still on the screen";
  EXPECT_EQ(screen.Row(c.size.rows), kMorePrompt);
  EXPECT_NE(door.CallerOutput().find("L" + std::to_string(100 + c.last_line_sent) + " ", from), std::string::npos);
  EXPECT_EQ(door.CallerOutput().find("L" + std::to_string(101 + c.last_line_sent) + " ", from), std::string::npos);
  door.CallerType("n");
  ASSERT_TRUE(WaitAfter(kDoorPrompt, from));
  End();
}

INSTANTIATE_TEST_SUITE_P(Sizes, WrappedPages,
                         ::testing::Values(WrapCase{{80, 24}, 12}, WrapCase{{132, 24}, 23}, WrapCase{{60, 20}, 10}),
                         [](const ::testing::TestParamInfo<WrapCase>& p) {
                           return std::to_string(p.param.size.columns) + "x" + std::to_string(p.param.size.rows);
                         });

// A Unix text file (LF only) and a Mac one (CR only) beside a DOS one: every line
// of the first two starts at column 1 of a row of its own; a lone CR returns to the
// row's start as it does on a terminal.
TEST_F(ScreenSizeTest, AFileWithBareLineFeedsStartsEveryLineAtColumnOne) {
  drive.Write("DOORS/unix.txt", "first\nsecond\nthird\n");
  drive.Write("DOORS/dos.txt", "one\r\ntwo\r\n");
  drive.Write("DOORS/over.txt", "xxxxx\rab\r\n");
  LogOnAt(80, 24);
  for (const char* command : {"type unix.txt", "type dos.txt", "type over.txt"}) Command(command);
  CallerScreen screen(CallerScreen::Encoding::kPcBytes, 24, 80);
  Show(screen);
  const int first = RowHolding(screen, "first");
  ASSERT_GT(first, 0);
  EXPECT_EQ(screen.Row(first), "first");
  EXPECT_EQ(screen.Row(first + 1), "second");
  EXPECT_EQ(screen.Row(first + 2), "third");
  const int one = RowHolding(screen, "one");
  EXPECT_EQ(screen.Row(one + 1), "two");
  EXPECT_GT(RowHolding(screen, "abxxx"), 0);
  EXPECT_NE(door.CallerOutput().find("one\r\ntwo\r\n"), std::string::npos) << "CR LF goes out as it is";
  End();
}

// At 60 columns a line of 70 characters scrolls within the row: Home brings its
// start back, and the typed line stands on the prompt's row alone, never wrapped.
TEST_F(ScreenSizeTest, ALongLineEditsInPlaceOnANarrowScreen) {
  LogOnAt(60, 24);
  const std::string line = "ver " + std::string(60, 'q') + "ABCDEZ";
  TypeAndWait(line, "Z");
  TypeAndWait(kCallerHome + "#", "#");
  CallerScreen screen(CallerScreen::Encoding::kPcBytes, 24, 60);
  Show(screen);
  const int row = screen.CursorRow();
  EXPECT_EQ(screen.Row(row).substr(0, std::string(kDoorPrompt).size() + 5), std::string(kDoorPrompt) + "#ver ");
  EXPECT_LE(screen.Row(row).size(), 59u) << "the view stops short of the last column";
  EXPECT_EQ(screen.CursorColumn(), static_cast<int>(std::string(kDoorPrompt).size()) + 2);
  EXPECT_EQ(screen.Row(row + 1), "") << "nothing wrapped to the next row";
  EXPECT_EQ(RowHolding(screen, "ABCDE"), 0) << "the end is scrolled out, not left on another row";
  const std::size_t from = door.CallerOutput().size();
  door.CallerType("\r");
  ASSERT_TRUE(WaitAfter("Bad command or filename", from));
  End();
}

// The sysop's chat writes over the caller's prompt row: when it ends the caller's
// row starts with the prompt again and the half-typed line, the cursor after it.
TEST_F(ScreenSizeTest, AfterAChatThePromptAndTheHalfTypedLineComeBack) {
  LogOnAt(80, 24);
  TypeAndWait("ver hal", "hal");
  std::size_t from = door.CallerOutput().size();
  door.SysopType("\x1b" "c");  // Alt-C on the sysop's terminal
  ASSERT_TRUE(WaitAfter("CHAT", from)) << door.CallerOutput();
  door.SysopType("hello there");
  ASSERT_TRUE(WaitAfter("there", from));
  from = door.CallerOutput().size();
  door.SysopType("\x1b" "c");  // and again, ending it
  ASSERT_TRUE(WaitAfter("ver hal", from)) << door.CallerOutput();
  TypeAndWait("f", "f");
  CallerScreen screen(CallerScreen::Encoding::kPcBytes, 24, 80);
  Show(screen);
  EXPECT_EQ(screen.Row(screen.CursorRow()), std::string(kDoorPrompt) + "ver half");
  EXPECT_EQ(screen.CursorColumn(), static_cast<int>(std::string(kDoorPrompt).size()) + 9);
  Command("");
  End();
}

// A window made narrower while a line is half typed: the prompt and line are drawn
// again for the new width without waiting for a key.
TEST_F(ScreenSizeTest, AResizeDrawsThePromptAndLineAgain) {
  LogOnAt(80, 24);
  TypeAndWait("ver " + std::string(60, 'r') + "END", "END");
  const std::size_t from = door.CallerOutput().size();
  door.CallerType(Naws(60, 24));
  ASSERT_TRUE(WaitAfter(std::string(kDoorPrompt) + "<", from)) << door.CallerOutput().substr(from);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The bytes before the resize on an 80-column screen, then the rest on the same
  // screen made 60 columns wide, as the caller's terminal had them.
  CallerScreen screen(CallerScreen::Encoding::kPcBytes, 24, 60);
  screen.Feed("\r\x1b[2K");  // what its reflow leaves does not matter: the row is drawn again
  screen.Feed(WithoutTelnet(door.CallerOutput().substr(from)));
  EXPECT_EQ(screen.Row(screen.CursorRow()), std::string(kDoorPrompt) + "<" + std::string(46, 'r') + "END");
  EXPECT_EQ(screen.CursorColumn(), 60);
  Command("");
  End();
}

// CLS leaves the caller's screen holding the next prompt alone, as the sysop's.
TEST_F(ScreenSizeTest, ClsLeavesOnlyThePromptOnTheCallersScreen) {
  LogOnAt(80, 40);
  Command("ver");
  Command("cls");
  CallerScreen screen(CallerScreen::Encoding::kPcBytes, 40, 80);
  Show(screen);
  EXPECT_EQ(screen.Row(1), kDoorPrompt);
  for (int row = 2; row <= 40; ++row) EXPECT_EQ(screen.Row(row), "") << row;
  EXPECT_EQ(screen.CursorRow(), 1);
  End();
}

// VORLASK_SCREEN wins over the caller's report; a raw line has only the setting.
TEST_F(ScreenSizeTest, TheScreenSettingOverridesTheReport) {
  options.env["VORLASK_SCREEN"] = "80x30";
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "Line " + std::to_string(i) + "\r\n";
  drive.Write("DOORS/short.txt", text);
  LogOnAt(80, 50);
  const std::size_t from = door.CallerOutput().size();
  door.CallerType("type short.txt\r");
  ASSERT_TRUE(WaitAfter(kMorePrompt, from));
  EXPECT_NE(door.CallerOutput().find("Line 29\r", from), std::string::npos);
  EXPECT_EQ(door.CallerOutput().find("Line 30\r", from), std::string::npos);
  door.CallerType("n");
  ASSERT_TRUE(WaitAfter(kDoorPrompt, from));
  End();
}

// A raw ANSI line is asked once at the start: the terminal's cursor position report
// after the far-corner move gives the size (here 100 x 40), and a key typed before
// the answer still arrives. The question leaves the cursor where it was.
TEST_F(ScreenSizeTest, ARawTerminalsPositionReportSizesThePages) {
  options.telnet = false;
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "Line " + std::to_string(i) + "\r\n";
  drive.Write("DOORS/short.txt", text);
  ASSERT_TRUE(door.Start(options));
  door.CallerType("v\x1b[40;100R");
  ASSERT_TRUE(door.WaitCaller(kDoorPrompt)) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("\x1b" "7" "\x1b[999;999H\x1b[6n\x1b" "8"), std::string::npos);
  TypeAndWait("er\r", "Vorlask");
  ASSERT_TRUE(WaitAfter(kDoorPrompt, door.CallerOutput().rfind("Vorlask")));
  const std::size_t from = door.CallerOutput().size();
  door.CallerType("type short.txt\r");
  ASSERT_TRUE(WaitAfter(kMorePrompt, from));
  CallerScreen screen(CallerScreen::Encoding::kPcBytes, 40, 100);
  Show(screen);
  EXPECT_EQ(screen.Row(1), "Line 1");
  EXPECT_EQ(screen.Row(40), kMorePrompt);
  door.CallerType("n");
  ASSERT_TRUE(WaitAfter(kDoorPrompt, from));
  End();
}

// Node 208 on the sysop's status line: the number whole, its dot and the name after.
TEST_F(ScreenSizeTest, NodeNumberAboveNinetyNineShowsWhole) {
  options.args.push_back("/N208");
  LogOn();
  ASSERT_TRUE(door.WaitSysop("Time Left:"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  CallerScreen sysop(CallerScreen::Encoding::kUtf8);
  sysop.Feed(door.SysopOutput());
  EXPECT_EQ(sysop.Row(25).substr(0, 10), " Node #208");
  EXPECT_NE(sysop.Row(25).find("Jane Caller"), std::string::npos);
  End();
}

}  // namespace
