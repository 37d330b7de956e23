// The renderer, checked through a terminal emulator: what a real terminal shows
// after the renderer's bytes must be the model, cell by cell.
#include "platform/console/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/cp437.h"
#include "tests/platform_console/drawn_terminal.h"

namespace {

using console_test::VtermScreen;
using platform::TextScreen;
using common::Cp437Glyph;
using platform::console::Renderer;

// The terminal colour index that shows each PC colour.
constexpr int kTerminalIndex[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Every cell the terminal shows matches the model: glyph, colours, blink.
void ExpectShows(const VtermScreen& vt, const TextScreen& s, int columns = 80, int rows = 25) {
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const std::uint8_t ch = s.CharAt(c, r), attr = s.AttrAt(c, r);
      ASSERT_EQ(vt.Glyph(c, r), Cp437Glyph(ch)) << "cell " << c << "," << r << " byte " << int(ch);
      // The low four bits are the text colour: attribute 0x1E gives 14, which the table turns into
      // terminal index 11.
      ASSERT_EQ(vt.Foreground(c, r), kTerminalIndex[attr & 0x0F]) << c << "," << r;
      // Bit 7 is masked off because it means blink, not a bright background: 0x9E has background
      // 1, terminal index 4, and blinks.
      ASSERT_EQ(vt.Background(c, r), kTerminalIndex[(attr >> 4) & 0x07]) << c << "," << r;
      ASSERT_EQ(vt.Blink(c, r), (attr & 0x80) != 0) << c << "," << r;
    }
  }
}

// Stores a cell straight into video memory, past the cursor, the window and the current attribute.
// A cell is two bytes, character then attribute, in rows of 80, so column 40 of row 12 starts at
// (11 * 80 + 39) * 2 = 1838. The position is not checked: callers must stay within 80 by 25.
void Put(TextScreen& s, int column, int row, std::uint8_t ch, std::uint8_t attr) {
  std::uint8_t* v = s.VideoMemory();
  const int at = ((row - 1) * 80 + column - 1) * 2;
  v[at] = ch;
  v[at + 1] = attr;
}

TEST(Renderer, EveryByteShowsAsItsPcGlyph) {
  TextScreen s;
  // The 256 values fill four rows of 64 cells: byte 0x41 (65) lands in column 2 of row 2. The
  // checks below use the same sums to find a byte's cell again.
  for (int b = 0; b < 256; ++b) Put(s, b % 64 + 1, b / 64 + 1, static_cast<std::uint8_t>(b), 0x07);
  Renderer r;
  VtermScreen vt(80, 25);
  vt.Feed(r.Frame(s));
  ExpectShows(vt, s);
  // ExpectShows takes its glyphs from Cp437Glyph, so an error in that table would pass there.
  // These glyphs are written out by hand to check the table too.
  const std::pair<int, char32_t> known[] = {{0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'}, {0x0A, U'◙'},
                                            {0x0D, U'♪'}, {0x1B, U'←'}, {0x41, U'A'}, {0x7F, U'⌂'},
                                            {0x80, U'Ç'}, {0xB3, U'│'}, {0xDB, U'█'}, {0xE1, U'ß'},
                                            {0xFE, U'■'}, {0xFF, U'\u00A0'}};
  for (auto [b, glyph] : known) {
    EXPECT_EQ(vt.Glyph(b % 64 + 1, b / 64 + 1), glyph) << b;
    EXPECT_EQ(vt.Width(b % 64 + 1, b / 64 + 1), 1) << b;
  }
}

TEST(Renderer, EveryAttributeShowsItsColoursAndBlink) {
  TextScreen s;
  for (int a = 0; a < 256; ++a) Put(s, a % 64 + 1, a / 64 + 1, 'x', static_cast<std::uint8_t>(a));
  Renderer r;
  VtermScreen vt(80, 25);
  vt.Feed(r.Frame(s));
  ExpectShows(vt, s);
}

struct ShapeCase {
  std::uint16_t shape;
  bool visible;
  // Compared only when visible is true, so the 0 in the hidden cases is a filler.
  int vterm_shape;
};

TEST(Renderer, CursorIsPlacedAndShaped) {
  // The high byte is the cursor's first scan line and the low byte its last. A few lines at the
  // bottom (0x0607) make an underline, and a taller span (0x0407) a block. Bit 5 of the first line
  // (0x2607) hides the cursor, and so does a first line after the last (0x0706).
  const ShapeCase cases[] = {{0x0607, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
                             {0x0D0E, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
                             {0x0007, true, VTERM_PROP_CURSORSHAPE_BLOCK},
                             {0x0407, true, VTERM_PROP_CURSORSHAPE_BLOCK},
                             {0x2607, false, 0},
                             {0x0706, false, 0}};
  TextScreen s;
  s.SetWindow(2, 3, 40, 20);
  // The position counts from the window's corner at column 2, row 3, so on the terminal it is
  // column 2 + 4 - 1 = 5 and row 3 + 2 - 1 = 4.
  s.GotoXY(4, 2);
  Renderer r;
  VtermScreen vt(80, 25);
  for (const ShapeCase& c : cases) {
    s.SetCursorShape(static_cast<std::uint8_t>(c.shape >> 8), static_cast<std::uint8_t>(c.shape & 0xFF));
    vt.Feed(r.Frame(s));
    EXPECT_EQ(vt.CursorVisible(), c.visible) << std::hex << c.shape;
    if (!c.visible) continue;
    EXPECT_EQ(vt.CursorShape(), c.vterm_shape) << std::hex << c.shape;
    EXPECT_TRUE(vt.CursorBlink());
    EXPECT_EQ(vt.CursorColumn(), 5);
    EXPECT_EQ(vt.CursorRow(), 4);
  }
}

TEST(Renderer, WritesNothingWithoutAChangeAndLittleForOneCell) {
  TextScreen s;
  s.Write("hello");
  Renderer r;
  VtermScreen vt(80, 25);
  vt.Feed(r.Frame(s));
  EXPECT_TRUE(r.Frame(s).empty());
  Put(s, 40, 12, 'Q', 0x1E);
  const std::string_view one = r.Frame(s);
  // The limit has to cover the move, the colours, the glyph and the way back to the cursor, which
  // leaves no room for redrawing a row of 80.
  EXPECT_LE(one.size(), 32u) << one;
  vt.Feed(one);
  ExpectShows(vt, s);
  // Put does not move the model's cursor, so it must be back just after "hello".
  EXPECT_EQ(vt.CursorColumn(), 6);
  EXPECT_EQ(vt.CursorRow(), 1);
}

// Short runs of unchanged cells are drawn again, so changed text stays in one piece.
TEST(Renderer, BridgesShortGapsBetweenChanges) {
  TextScreen s;
  s.Write("Vorlask v0.9");
  Renderer r;
  (void)r.Frame(s);
  s.GotoXY(1, 1);
  // Only the 0 and the 9 change; the point between them stays. Finding "1.0" in one piece shows
  // that the point was sent again instead of being jumped over.
  s.Write("Vorlask v1.0");
  EXPECT_NE(std::string(r.Frame(s)).find("1.0"), std::string::npos);
}

// Random edits of every kind, drawn in batches: the terminal follows the model.
TEST(Renderer, FollowsRandomEdits) {
  // The fixed seed repeats the same edits on each run with the same standard library, so a failing
  // round can be reproduced.
  std::mt19937 rng(1234);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  TextScreen s;
  Renderer r;
  VtermScreen vt(80, 25);
  for (int round = 0; round < 150; ++round) {
    for (int op = pick(1, 8); op > 0; --op) {
      switch (pick(0, 6)) {
        case 0: s.SetTextAttr(static_cast<std::uint8_t>(pick(0, 255))); break;
        // The range includes backspace, line feed and carriage return, so this case also moves the
        // cursor and scrolls.
        case 1: for (int n = pick(1, 120); n > 0; --n) s.WriteChar(static_cast<std::uint8_t>(pick(0, 255))); break;
        case 2: s.GotoXY(pick(1, 80), pick(1, 25)); break;
        case 3: {
          int left = pick(1, 80), top = pick(1, 25);
          // The far corner is picked from the near one onwards, so every window is valid and none
          // is refused.
          s.SetWindow(left, top, pick(left, 80), pick(top, 25));
          break;
        }
        case 4: s.Write("\r\n\n"); break;
        case 5: pick(0, 1) ? s.ClearWindow() : s.ClearToEndOfLine(); break;
        // This ignores the window, so cells outside it change as well.
        case 6: Put(s, pick(1, 80), pick(1, 25), static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255))); break;
      }
    }
    vt.Feed(r.Frame(s));
    // An ASSERT inside ExpectShows leaves only that function. The wrapper ends the whole test at
    // the first bad round.
    ASSERT_NO_FATAL_FAILURE(ExpectShows(vt, s)) << "round " << round;
    ASSERT_EQ(vt.CursorColumn(), s.ScreenCursorColumn()) << "round " << round;
    ASSERT_EQ(vt.CursorRow(), s.ScreenCursorRow()) << "round " << round;
  }
}

TEST(Renderer, SmallTerminalShowsWhatFits) {
  TextScreen s;
  for (int row = 1; row <= 25; ++row) {
    // Each row is the one above shifted by a letter, so a row that wrapped or scrolled to the
    // wrong place cannot match.
    for (int col = 1; col <= 80; ++col) Put(s, col, row, static_cast<std::uint8_t>('A' + (row + col) % 26), 0x07);
  }
  Renderer r;
  r.SetSize(40, 10);
  VtermScreen vt(40, 10);
  // Column 50 is past the terminal's 40, so the cursor must be hidden, not shown at the edge. The
  // move to column 3 below must bring it back.
  s.GotoXY(50, 5);
  vt.Feed(r.Frame(s));
  ExpectShows(vt, s, 40, 10);  // nothing wrapped or scrolled
  EXPECT_FALSE(vt.CursorVisible());
  s.GotoXY(3, 3);
  vt.Feed(r.Frame(s));
  EXPECT_TRUE(vt.CursorVisible());
  EXPECT_EQ(vt.CursorColumn(), 3);
}

TEST(Renderer, LargerTerminalIsClearedAroundTheScreen) {
  TextScreen s;
  Renderer r;
  r.SetSize(100, 30);
  VtermScreen vt(100, 30);
  vt.Feed("leftover text from the shell");
  // Row 28, column 90 lies outside the 80 by 25 screen, so drawing the model's cells alone would
  // leave this text standing. A glyph of 0 below means an empty cell.
  vt.Feed("\x1b[28;90Hmore");
  vt.Feed(r.Frame(s));
  ExpectShows(vt, s);
  EXPECT_EQ(vt.Glyph(90, 28), 0u);
}

TEST(Renderer, InvalidateRepaintsEverything) {
  TextScreen s;
  s.SetTextAttr(0x5A);
  s.Write("some text");
  Renderer r;
  (void)r.Frame(s);
  r.Invalidate();
  // This terminal has seen no earlier frame, so a cell the renderer skipped as unchanged would
  // show up as a mismatch.
  VtermScreen fresh(80, 25);
  fresh.Feed(r.Frame(s));
  ExpectShows(fresh, s);
}

TEST(Renderer, EndingKeepsTheScreenWithTheCursorBelow) {
  TextScreen s;
  s.SetTextAttr(0x0C);
  s.Write("Set-up failed");
  // Hides the cursor, so that the visibility check below proves Ending turns it on again.
  s.SetCursorShape(0x20, 0);
  Renderer r;
  EXPECT_TRUE(r.Ending(s).empty());  // nothing drawn: nothing to leave
  VtermScreen vt(80, 26);
  vt.Feed(r.Frame(s));
  vt.Feed(r.Ending(s));
  ExpectShows(vt, s);
  EXPECT_EQ(vt.CursorRow(), 2);  // below the last line written
  EXPECT_EQ(vt.CursorColumn(), 1);
  EXPECT_TRUE(vt.CursorVisible());
  vt.Feed("$");
  EXPECT_EQ(vt.Foreground(1, 2), -1);  // attributes back to the terminal's own
}

// On a terminal of the screen's own 25 rows (or fewer) with text on its last row
// (the status line), the end must not scroll: a line end there took row 1 away. A
// 24-row terminal shows no status line, so the cursor goes below the text it shows.
TEST(Renderer, EndingOnATerminalWithNoRowBelowScrollsNothing) {
  const struct {
    int rows;
    int cursor_row;
  } cases[] = {{25, 25}, {24, 2}};
  for (const auto [rows, cursor_row] : cases) {
    TextScreen s;
    s.Write("first line of a set-up error");
    s.GotoXY(1, 25);
    s.Write(" Node #1");
    Renderer r;
    r.SetSize(80, rows);
    VtermScreen vt(80, rows);
    vt.Feed(r.Frame(s));
    vt.Feed(r.Ending(s));
    // A scroll of even one line would have taken the "f" away.
    EXPECT_EQ(vt.Glyph(1, 1), U'f') << rows << " rows";
    EXPECT_EQ(vt.CursorRow(), cursor_row) << rows << " rows";
    EXPECT_EQ(vt.CursorColumn(), 1);
  }
}

TEST(Renderer, ReleaseLeavesTheCursorAtTheModelsCursor) {
  TextScreen s;
  s.Write("C:\\>");
  Renderer r;
  VtermScreen vt(80, 25);
  vt.Feed(r.Frame(s));
  vt.Feed(r.Release());
  EXPECT_EQ(vt.CursorColumn(), 5);
  // Stands for the output of another program, which must appear in the terminal's own colours: -1,
  // not the index of a PC colour.
  vt.Feed("dir");
  EXPECT_EQ(vt.Glyph(5, 1), U'd');
  EXPECT_EQ(vt.Background(5, 1), -1);
  // Taken over again: the next frame repaints over what the program wrote.
  vt.Feed(r.Frame(s));
  ExpectShows(vt, s);
}

TEST(Renderer, BellGoesOutWithTheNextFrameOnly) {
  TextScreen s;
  Renderer r;
  VtermScreen vt(80, 25);
  vt.Feed(r.Frame(s));
  // No cell changes here, so the bell alone must get bytes into the next frame, and the frame
  // after that must not repeat it.
  r.QueueBell();
  vt.Feed(r.Frame(s));
  vt.Feed(r.Frame(s));
  EXPECT_EQ(vt.Bells(), 1);
}

}  // namespace
