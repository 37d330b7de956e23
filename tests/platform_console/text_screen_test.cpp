// The console model: window, cursor, character output and clearing as the PC does.
#include "platform/console/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::TextScreen;

// Returns the stored bytes of part of a row. Both ends are included and count from 1 on the whole
// screen, not from the window's corner.
std::string Row(const TextScreen& s, int row, int from = 1, int to = TextScreen::kColumns) {
  std::string out;
  for (int c = from; c <= to; ++c) out += static_cast<char>(s.CharAt(c, row));
  return out;
}

struct WindowCase {
  const char* name;
  int left, top, right, bottom;
};

class RefusedWindow : public ::testing::TestWithParam<WindowCase> {};

// The window and cursor first get values unlike the defaults, so a refused call that reset them or
// applied only some of its arguments would show.
TEST_P(RefusedWindow, LeavesWindowAndCursorAlone) {
  TextScreen s;
  ASSERT_TRUE(s.SetWindow(2, 2, 40, 20));
  s.GotoXY(5, 6);
  const WindowCase& w = GetParam();
  EXPECT_FALSE(s.SetWindow(w.left, w.top, w.right, w.bottom));
  EXPECT_EQ(s.WindowLeft(), 2);
  EXPECT_EQ(s.WindowTop(), 2);
  EXPECT_EQ(s.WindowRight(), 40);
  EXPECT_EQ(s.WindowBottom(), 20);
  EXPECT_EQ(s.WhereX(), 5);
  EXPECT_EQ(s.WhereY(), 6);
}

// Each case breaks one limit, mostly by a single cell. The names become part of the test names, so
// they must be unique and plain letters or digits.
INSTANTIATE_TEST_SUITE_P(Windows, RefusedWindow,
                         ::testing::Values(WindowCase{"LeftZero", 0, 1, 80, 25}, WindowCase{"TopZero", 1, 0, 80, 25},
                                           WindowCase{"LeftPastRight", 11, 1, 10, 25},
                                           WindowCase{"TopPastBottom", 1, 11, 80, 10},
                                           WindowCase{"RightOffScreen", 1, 1, 81, 25},
                                           WindowCase{"BottomOffScreen", 1, 1, 80, 26}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(TextScreen, AcceptedWindowHomesTheCursorAndOneCellWindowWorks) {
  TextScreen s;
  // Moves the cursor off the corner first, so that finding it at 1, 1 proves the window change put
  // it there.
  s.GotoXY(30, 10);
  ASSERT_TRUE(s.SetWindow(5, 3, 20, 10));
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 1);
  EXPECT_EQ(s.ScreenCursorColumn(), 5);
  EXPECT_EQ(s.ScreenCursorRow(), 3);
  EXPECT_TRUE(s.SetWindow(80, 25, 80, 25));
  s.Write("xy");  // each character fills the one cell and scrolls it away
  EXPECT_EQ(s.CharAt(80, 25), ' ');
}

TEST(TextScreen, GotoOutsideTheWindowOrToZeroIsIgnored) {
  TextScreen s;
  s.SetWindow(1, 1, 10, 5);
  s.GotoXY(3, 4);
  // Each pair is one step outside the 10 by 5 window in one direction.
  for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {11, 1}, {1, 6}}) {
    s.GotoXY(x, y);
    EXPECT_EQ(s.WhereX(), 3);
    EXPECT_EQ(s.WhereY(), 4);
  }
  s.GotoXY(10, 5);
  EXPECT_EQ(s.WhereX(), 10);
  EXPECT_EQ(s.WhereY(), 5);
}

TEST(TextScreen, WrapsAtTheWindowsRightEdge) {
  TextScreen s;
  s.SetWindow(3, 2, 7, 6);
  // The window is columns 3 to 7, five wide, so "e" fills its right edge and "f" starts the next
  // row. The cursor ends after "g" at column 3, counted from the window's left edge.
  s.Write("abcdefg");
  EXPECT_EQ(Row(s, 2, 3, 7), "abcde");
  EXPECT_EQ(Row(s, 3, 3, 4), "fg");
  EXPECT_EQ(s.CharAt(8, 2), ' ');  // nothing beyond the window
  EXPECT_EQ(s.WhereX(), 3);
  EXPECT_EQ(s.WhereY(), 2);
}

TEST(TextScreen, LineFeedAtTheBottomScrollsOnlyTheWindow) {
  TextScreen s;
  for (int r = 1; r <= 6; ++r) {
    s.GotoXY(1, r);
    // Each row is filled with its own number, so after scrolling a digit tells which row it came
    // from.
    s.Write(std::string(10, static_cast<char>('0' + r)));
  }
  s.SetWindow(3, 2, 6, 4);
  s.SetTextAttr(0x1E);
  s.GotoXY(1, 2);
  s.Write("\n\n");  // the second line feed is at the window's bottom: it scrolls
  EXPECT_EQ(Row(s, 1, 1, 10), "1111111111");
  // Only columns 3 to 6 took the digits of the row below; the columns on either side keep their
  // 2s.
  EXPECT_EQ(Row(s, 2, 1, 10), "2233332222");
  EXPECT_EQ(Row(s, 3, 1, 10), "3344443333");
  EXPECT_EQ(Row(s, 4, 1, 10), "44    4444");
  EXPECT_EQ(s.AttrAt(3, 4), 0x1E);  // new line in the current attribute
  EXPECT_EQ(s.AttrAt(2, 4), 0x07);
  EXPECT_EQ(Row(s, 5, 1, 10), "5555555555");
  EXPECT_EQ(s.WhereY(), 3);
}

TEST(TextScreen, ControlCharacters) {
  TextScreen s;
  int bells = 0;
  s.on_bell = [&] { ++bells; };
  s.SetWindow(5, 1, 20, 10);
  s.Write("\b");  // at the left edge: stays
  EXPECT_EQ(s.WhereX(), 1);
  // The backspace puts the cursor on "b", "c" replaces it, and the cursor ends at column 3.
  s.Write("ab\bc\a");
  EXPECT_EQ(Row(s, 1, 5, 6), "ac");  // backspace moves back without erasing
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(s.WhereX(), 3);  // the bell stores nothing and does not move
  // The return goes to column 1, where "X" replaces "a". The line feed then goes down from column
  // 2, so "Y" lands at window column 2, which is screen column 6.
  s.Write("\rX\nY");
  EXPECT_EQ(Row(s, 1, 5, 6), "Xc");
  EXPECT_EQ(s.CharAt(6, 2), 'Y');  // line feed keeps the column
  s.WriteLine("");
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 3);
  s.WriteChar(0);
  EXPECT_EQ(s.CharAt(5, 3), 0);  // every other byte is stored
}

TEST(TextScreen, ClearsUseTheCurrentAttributeAndStayInTheWindow) {
  TextScreen s;
  for (int r = 1; r <= 25; ++r) {
    s.GotoXY(1, r);
    s.Write(std::string(80, '#'));
  }
  s.SetWindow(10, 5, 20, 8);
  s.SetTextAttr(0x4F);
  s.GotoXY(4, 2);
  s.ClearToEndOfLine();
  // Window column 4 is screen column 13. Columns 9 to 12 keep their four marks, 13 to 20 become
  // eight blanks, and 21 is outside the window.
  EXPECT_EQ(Row(s, 6, 9, 21), "####" + std::string(8, ' ') + "#");
  EXPECT_EQ(s.AttrAt(20, 6), 0x4F);
  EXPECT_EQ(s.WhereX(), 4);
  s.ClearWindow();
  const std::string cleared = "#" + std::string(11, ' ') + "#";
  EXPECT_EQ(Row(s, 5, 9, 21), cleared);
  EXPECT_EQ(Row(s, 8, 9, 21), cleared);
  EXPECT_EQ(Row(s, 9, 9, 21), "#############");
  EXPECT_EQ(s.AttrAt(10, 8), 0x4F);
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 1);
}

TEST(TextScreen, ColoursAboveFifteenBlink) {
  TextScreen s;
  s.SetTextBackground(1);
  // 20 is 16 + 4: the 16 becomes the blink bit, 0x80, and the 4 is the text colour.
  s.SetTextColor(20);
  EXPECT_EQ(s.TextAttr(), 0x80 | 0x10 | 0x04);
  s.SetTextColor(14);  // a plain colour ends the blink
  EXPECT_EQ(s.TextAttr(), 0x1E);
  // 12 is binary 1100; its low three bits give 4. The fourth bit must not spill into the blink
  // bit.
  s.SetTextBackground(12);  // backgrounds take three bits
  EXPECT_EQ(s.TextAttr(), 0x4E);
}

TEST(TextScreen, ChangesAreCounted) {
  TextScreen s;
  auto before = s.ChangeCount();
  // The store goes through a plain pointer and not a method for writing cells, yet the count must
  // move. Only a difference is checked, so the size of the step is free.
  s.VideoMemory()[0] = 'x';
  EXPECT_NE(s.ChangeCount(), before);
  before = s.ChangeCount();
  s.SetCursorShape(0, 7);
  EXPECT_NE(s.ChangeCount(), before);
  EXPECT_EQ(s.CursorShape(), 0x0007);
}

}  // namespace
