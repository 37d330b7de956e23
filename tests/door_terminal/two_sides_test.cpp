// The caller's screen against the local one: door output is fed, exactly as the
// caller receives it, into a real terminal emulator (libvterm, 80 x 25), and the
// two screens must agree cell for cell (character, foreground, background) on the
// door's rows 1-24 wherever the design means them to. Where the design makes the
// local side differ, the tests below the corpus state that difference.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "door/session/door_session.h"
#include "door/terminal/colours.h"
#include "door/terminal/pipe_codes.h"
#include "door/terminal/text_display.h"
#include "door/terminal/writers.h"
#include "door/watch/status_line.h"
#include "tests/door_terminal/terminal_test_support.h"
#include "tests/support/door_fixture.h"
#include "tests/support/vterm_screen.h"

namespace {

using door::session;
using testing_support::CallerScreen;

// Runs door output once and looks at it from both ends. A test writes through the door calls,
// which change the fixture's local `screen` at once, while the caller's bytes gather in
// `fossil.output` until Deliver feeds them to the emulated terminal. Checks on `caller` therefore
// have to come after Deliver. The parameterised corpus expects the two screens to agree through
// Differences; the later tests pin down the places where they part.
class TwoSides : public testing_support::DoorFixture {
 protected:
  void SetUp() override { StartRemoteAnsiSession(); }

  // Hands everything sent so far to the caller's terminal.
  void Deliver() {
    caller.Feed(fossil.output);
    // Without this, a second Deliver would play the same bytes into the terminal again.
    fossil.output.clear();
  }

  // Every cell of screen rows first..last where the two sides differ, described.
  std::vector<std::string> Differences(int first = 1, int last = 24) const {
    std::vector<std::string> out;
    for (int row = first; row <= last; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const CallerScreen::Cell c = caller.At(col, row);
        const std::uint8_t ch = screen.CharAt(col, row);
        // The attribute byte holds the foreground in its low four bits and the background in the
        // next three: 0x35 is foreground 5 on background 3. The top bit, blink, is masked off, so
        // a cell that differs only in blink counts as equal.
        const int fg = screen.AttrAt(col, row) & 0x0F;
        const int bg = (screen.AttrAt(col, row) >> 4) & 0x07;
        if (c.character == ch && c.foreground == fg && c.background == bg) continue;
        std::ostringstream d;
        d << col << "," << row << ": local '" << ch << "' " << fg << "/" << bg << ", caller '" << c.character
          << "' " << c.foreground << "/" << c.background;
        out.push_back(d.str());
      }
    }
    return out;
  }

  CallerScreen caller;
};

// Keeps a failure readable when a whole screen differs: eight cells are listed, and the closing
// count is the total, including those eight.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (std::size_t i = 0; i < lines.size() && i < 8; ++i) s += lines[i] + "\n";
  if (lines.size() > 8) s += "... " + std::to_string(lines.size()) + " cells in all\n";
  return s;
}

// `write` runs inside the test body, after SetUp has started the session. `name` becomes part of
// the test's name, so it must be unique and made of letters, digits and underscores.
struct CorpusItem {
  const char* name;
  std::function<void()> write;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the
// object's raw bytes.
void PrintTo(const CorpusItem& item, std::ostream* os) { *os << item.name; }

class TwoSidesAgree : public TwoSides, public ::testing::WithParamInterface<CorpusItem> {};

TEST_P(TwoSidesAgree, CellForCell) {
  GetParam().write();
  Deliver();
  const std::vector<std::string> diff = Differences();
  EXPECT_TRUE(diff.empty()) << Joined(diff);
  // Cells alone would miss a final move that writes nothing, such as the last DoorGotoXY in
  // CursorMovesAndClears.
  EXPECT_EQ(caller.CursorColumn(), screen.ScreenCursorColumn());
  EXPECT_EQ(caller.CursorRow(), screen.ScreenCursorRow());
}

void DoorKitMessages() {
  door::WritePipedLine("|12File: |11C:\\DOORS\\VORLASK.TM1 |12Missing! Please tell the SysOp.");
  door::WritePipedLine("|01[|09You are now in CHAT, ALT-C quits|01]");
  door::WritePipedLine("|16|12No activity in |115|12 minutes - quitting!");
  door::WritePipedLine("|13Chat with ya later..");
  door::WritePipedLine("|17|14On blue|16 and back|CRsecond line |ab a| ||12bar");
  // The More prompt, answered and erased as the text display does it.
  door::DoorWriteLine("some listing line");
  door::WritePiped("Press enter to continue...");
  // The prompt is 26 characters long, so 26 backspaces bring the cursor back to column 1 before
  // the erase. A change to the prompt's text needs the same change here.
  door::DoorWrite(common::Text(std::string(26, '\b')));
  door::DoorClearEol();
  door::SetColours(7, 0);
  door::DoorWrite("next line");
}

void EveryColourOnEveryBackground() {
  for (std::uint8_t b = 0; b < 8; ++b) {
    door::SetBackground(b);
    for (std::uint8_t f = 0; f < 16; ++f) {
      door::SetForeground(f);
      door::DoorWrite("Xy");
    }
    door::DoorNewLine();
  }
  // Foreground first, over the old background, then the new background.
  for (std::uint8_t b = 0; b < 8; ++b) {
    door::SetColours(static_cast<std::uint8_t>(15 - b), b);
    door::DoorWrite("Ab");
    // The pairs run from 0 on 7 to 7 on 0, so foreground and background are never equal and both
    // change at each call.
    door::SetColours(b, static_cast<std::uint8_t>(7 - b));
    door::DoorWrite("Cd");
  }
}

// The shell's tilde markup comes down to SetForeground and one-character writes,
// with colours up to 99 (shown as the low four bits).
void ShellLikeOutput() {
  const char* prompt = "C:\\DOORS\\VORLASK>";
  // By the low four bits, 20 shows as 4, 31 as 15 and 99 as 3.
  for (int c : {7, 15, 20, 31, 99, 3}) {
    door::SetForeground(static_cast<std::uint8_t>(c));
    for (const char* p = prompt; *p; ++p) door::DoorWrite(common::Text(*p));
    door::DoorNewLine();
  }
  door::SetForeground(7);
  door::DoorWriteLine("Bad command or filename");
  door::DoorNewLine();
}

void CursorMovesAndClears() {
  // Seventy characters stay clear of column 80, where the two sides wrap differently.
  for (int i = 0; i < 6; ++i) door::DoorWriteLine(common::Text(std::string(70, static_cast<char>('a' + i))));
  door::DoorGotoXY(10, 2);
  door::DoorClearEol();
  // Set before the erase, so the blanked cells from column 30 on must turn red on both sides, not
  // just the text written there.
  door::SetBackground(4);
  door::DoorGotoXY(30, 4);
  door::DoorClearEol();
  door::SetForeground(14);
  door::DoorWrite("on red");
  door::SetBackground(0);
  door::DoorGotoXY(75, 20);
  door::DoorWrite("edge");
  door::DoorGotoXY(1, 24);
  door::DoorWrite("bottom");
  door::DoorGotoXY(5, 12);
}

// ANSI art as a file would carry it, sent through DoorWrite.
void AnsiArt() {
  std::string art;
  // The home sequence is needed after the erase, which homes the cursor locally but leaves the
  // caller's where it was.
  art += "\x1b[2J\x1b[H";
  art += "\x1b[0;1;33;44m\xC9";
  art += std::string(20, '\xCD');
  art += "\xBB\x1b[0m\r\n";
  art += "\x1b[1;33;44m\xBA\x1b[0;36;44m  Welcome, caller  \x1b[1;33m \xBA\x1b[0m\r\n";
  art += "\x1b[1;33;44m\xC8" + std::string(20, '\xCD') + "\xBC\x1b[0m\r\n";
  art += "\x1b[6;10H\x1b[0;31mdark red \x1b[1mbright red \x1b[0;1;5;32;41mfive numbers\x1b[0m";
  art += "\x1b[8;1H\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF";
  // ESC 7 and ESC 8 rather than ESC[s and ESC[u, which libvterm does not know.
  art += "\x1b" "7\x1b[12;40H\x1b[35msaved\x1b" "8\x1b[37mrestored";
  // From column 20 the cursor moves to 23 for "right", down to row 12 at column 28 for "down",
  // back from 32 to 27 for "left", then up to row 11 at column 31 for "up".
  art += "\x1b[10;20H\x1b[3Cright\x1b[2Bdown\x1b[5Dleft\x1b[Aup";
  art += "\x1b[15;1H\x1b[46m" + std::string(40, ' ') + "\x1b[15;10H\x1b[K\x1b[0m";
  art += "\x1b[16;1Hplain \x1b[7;1Hx\x1b[0m";
  art += "\x1b[20;1H\x1b[1;37mthe end\x1b[0m\r\n";
  // Pieces of 200 stay within the 255-character limit. The first cut falls inside "five numbers",
  // so colours set in one call must still hold in the next.
  for (std::size_t i = 0; i < art.size(); i += 200) door::DoorWrite(common::Text(art.substr(i, 200)));
}

// An ANSI screen shown as a file: the bytes go to the caller unchanged.
void AnsiScreenThroughShowTextFile() {
  terminal_test::TempDrive drive;
  drive.WriteFile("welcome.ans",
                  "\x1b[2J\x1b[H\x1b[1;36m\xDA\xC4\xC4\xC4\xBF\r\n\xB3\x1b[0;33;41mhi!\x1b[1;36;40m\xB3\r\n"
                  "\xC0\xC4\xC4\xC4\xD9\x1b[0m\r\n\x1b[10;30H\x1b[0;1;5;34;47mblue on grey\x1b[0m\x1b[12;1H"
                  "\x1b[32mgreen\x1b[3D\x1b[1mGRE\x1b[K\r\n\x1a never shown");
  door::ShowTextFile("WELCOME.ANS", false);
}

INSTANTIATE_TEST_SUITE_P(Corpus, TwoSidesAgree,
                         ::testing::Values(CorpusItem{"DoorKitMessages", DoorKitMessages},
                                           CorpusItem{"EveryColourOnEveryBackground", EveryColourOnEveryBackground},
                                           CorpusItem{"ShellLikeOutput", ShellLikeOutput},
                                           CorpusItem{"CursorMovesAndClears", CursorMovesAndClears},
                                           CorpusItem{"AnsiArt", AnsiArt},
                                           CorpusItem{"AnsiScreenThroughShowTextFile", AnsiScreenThroughShowTextFile}),
                         [](const ::testing::TestParamInfo<CorpusItem>& p) { return std::string(p.param.name); });

// The differences the design makes.

TEST_F(TwoSides, EraseBelowKeepsTheCursorRowLocallyAndMovesTheWindowDown) {
  for (int i = 1; i <= 8; ++i) door::DoorWriteLine(common::Text("line " + std::to_string(i)));
  // The caller's row 5 is cut after four characters and takes the Z in column 5. Locally row 5
  // stays whole, and row 6 is blanked and takes the Z.
  door::DoorWrite("\x1b[5;5H\x1b[JZ");
  Deliver();
  EXPECT_EQ(ScreenRow(5), "line 5") << "the local erase starts on the row below";
  EXPECT_EQ(ScreenRow(6), "    Z") << "and the cursor comes back one screen row lower";
  EXPECT_EQ(screen.WindowTop(), 2);
  EXPECT_EQ(caller.Row(5), "lineZ");
  EXPECT_EQ(caller.Row(6), "");
  EXPECT_TRUE(Differences(1, 4).empty());
}

TEST_F(TwoSides, EscapeEightLeavesTheLocalColourStateAsItWas) {
  // C overwrites M in column 1. Background 3 is the PC number for cyan, which ANSI sends as 46.
  // AnsiArt sends a foreground colour straight after its ESC 8, which hides this difference.
  door::DoorWrite("\x1b" "7\x1b[35mM\x1b" "8\x1b[46mC");
  Deliver();
  EXPECT_EQ(screen.AttrAt(1, 1), 0x35) << "the magenta of the colour state comes back with the next sequence";
  EXPECT_EQ(caller.At(1, 1).foreground, 7) << "a terminal restores its whole pen";
  EXPECT_EQ(caller.At(1, 1).background, 3);
}

TEST_F(TwoSides, ScrollRegionIsOneRowLowerLocally) {
  door::DoorWrite("\x1b[1;24rtop");
  Deliver();
  EXPECT_EQ(ScreenRow(2), "top");
  EXPECT_EQ(caller.Row(1), "top");
}

TEST_F(TwoSides, MovesOutsideTheWindowReachOnlyTheCaller) {
  // Row 25 lies below the door's 24-row window, so neither this move nor the one before "b"
  // happens locally, and the two letters land side by side.
  door::DoorGotoXY(3, 25);
  door::DoorWrite("a");
  door::DoorWrite("\x1b[25;9Hb");
  Deliver();
  EXPECT_EQ(caller.Row(25), "  a     b");
  EXPECT_EQ(ScreenRow(1), "ab") << "the local cursor stayed at the top";
  EXPECT_EQ(ScreenRow(25), "");
}

TEST_F(TwoSides, StatusRowIsTheSysopsOnly) {
  session.StatusLineEnabled = true;
  session.StatusRedrawNeeded = true;
  session.StartHour = 12;
  session.UserFullName = "Ann Caller";
  door::UpdateStatusLine();
  // Written after the status line to show that drawing it disturbs neither the door's cursor nor
  // its colours.
  door::DoorWrite("hello");
  Deliver();
  EXPECT_NE(ScreenRow(25).find("Time Left:"), std::string::npos);
  EXPECT_EQ(caller.Row(25), "");
  EXPECT_TRUE(Differences().empty());
}

TEST_F(TwoSides, LocalTabStopsAreMultiplesOfEight) {
  door::DoorWrite("a\tb");
  Deliver();
  EXPECT_EQ(ScreenRow(1), "a      b");   // b in column 8
  EXPECT_EQ(caller.Row(1), "a       b");  // b in column 9
}

TEST_F(TwoSides, EraseWindowHomesTheLocalCursorOnly) {
  door::DoorWrite("x\x1b[2Jy");
  Deliver();
  EXPECT_EQ(ScreenRow(1), "y");
  EXPECT_EQ(caller.Row(1), " y");
}

TEST_F(TwoSides, AFullLineWrapsAtOnceLocally) {
  // Locally the 80th character already moves the cursor to row 2, and the line end takes it to row
  // 3. The caller's cursor is still on row 1 when the line end arrives.
  door::DoorWriteLine(common::Text(std::string(80, '=')));
  door::DoorWrite("next");
  Deliver();
  EXPECT_EQ(ScreenRow(3), "next") << "the PC wraps after column 80, then the line end moves on";
  EXPECT_EQ(caller.Row(2), "next") << "a terminal holds the wrap until the next character";
}

TEST_F(TwoSides, ColoursAboveFifteenBlinkOnlyLocally) {
  // 20 is 16 + 4: the low four bits give red, and the 16 becomes the local blink bit, which
  // Differences leaves out.
  door::SetForeground(20);
  door::DoorWrite("R");
  Deliver();
  EXPECT_TRUE(Differences().empty());
  EXPECT_TRUE(screen.AttrAt(1, 1) & 0x80);
  EXPECT_FALSE(caller.At(1, 1).blink);
}

}  // namespace
