#include "door/watch/status_line.h"

#include <string>
#include <vector>

#include "platform/interrupts.h"
#include "tests/support/door_fixture.h"

namespace {

using testing_support::DoorFixture;

constexpr int kRow = 25;

// The status row as drawn by hand: '*' stands for the dot (character 250).
std::string Picture(std::string row) {
  for (char& c : row)
    if (c == '*') c = '\xFA';
  return row;
}

class StatusLineTest : public DoorFixture {
 protected:
  void SetUp() override {
    StartRemoteAnsiSession();  // status colours 15 on 4, node 1, 60 minutes
    door::session.UserFullName = "John Smith";
    door::session.StartHour = 22;
    door::session.StartMinute = 15;
    door::session.StartSecond = 0;
    door::session.StatusRedrawNeeded = true;
    StartClockAt(22, 15, 0);
  }

  // Columns from..to of row 25 as characters.
  std::string Cells(int from = 1, int to = 80) const {
    std::string s;
    for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(screen.CharAt(c, kRow)));
    return s;
  }
  // Foreground of every cell of row 25 as a hex digit.
  std::string Foregrounds() const {
    std::string s;
    for (int c = 1; c <= 80; ++c) s.push_back("0123456789ABCDEF"[screen.AttrAt(c, kRow) & 0x0F]);
    return s;
  }
  bool BackgroundEverywhere(int background) const {
    for (int c = 1; c <= 80; ++c)
      if (screen.AttrAt(c, kRow) >> 4 != background) return false;
    return true;
  }
  void Poke(int column, const std::string& s) {
    std::uint8_t* video = screen.VideoMemory();
    for (std::size_t i = 0; i < s.size(); ++i) video[((kRow - 1) * 80 + column - 1 + static_cast<int>(i)) * 2] = static_cast<std::uint8_t>(s[i]);
  }
  int Update() { return ExitCodeOf([] { door::UpdateStatusLine(); }); }
};

TEST_F(StatusLineTest, FirstDrawPaintsTheWholeFrame) {
  screen.GotoXY(7, 3);
  ASSERT_EQ(Update(), -1);
  EXPECT_EQ(Cells(), Picture(" Node #1 * John Smith                      * ALT-C to Chat * Time Left: 60 mins "));
  EXPECT_EQ(Foregrounds(), "FFFFFFFFF3FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF333FFFFFFFFFFFFF333FFFFFFFFFFFFFFFFFFF");
  EXPECT_TRUE(BackgroundEverywhere(4));
  EXPECT_FALSE(door::session.StatusRedrawNeeded);
  // The cursor and the text window are left alone.
  EXPECT_EQ(screen.WhereX(), 7);
  EXPECT_EQ(screen.WhereY(), 3);
  EXPECT_EQ(ScreenRow(24), "");
}

TEST_F(StatusLineTest, LaterUpdatesRewriteOnlyTheMinutesField) {
  ASSERT_EQ(Update(), -1);
  Poke(12, "X");
  Poke(72, "Y");
  Poke(80, "Z");
  const std::string before = Cells();
  PassTimeTo(22, 30, 0);
  ASSERT_EQ(Update(), -1);
  EXPECT_EQ(Cells(73, 79), "45 mins");
  std::string expected = before;
  expected.replace(72, 7, "45 mins");
  EXPECT_EQ(Cells(), expected);
}

// The field is 7 characters wide for 0 to 999; any other value leaves it as it was.
TEST_F(StatusLineTest, MinutesFieldSuffixesAndRange) {
  door::session.StatusRedrawNeeded = false;
  door::session.TimeLimitEnforced = false;
  const struct {
    std::int16_t left;
    const char* field;
  } cases[] = {
      {0, "0  mins"},   {9, "9  mins"},   {10, "10 mins"}, {99, "99 mins"},
      {100, "100mins"}, {999, "999mins"}, {1000, "<kept!>"}, {-1, "<kept!>"}, {-32768, "<kept!>"},
  };
  for (const auto& c : cases) {
    Poke(73, "<kept!>");
    door::session.TimeLimitMinutes = c.left;
    ASSERT_EQ(Update(), -1) << c.left;
    EXPECT_EQ(Cells(73, 79), c.field) << c.left;
  }
}

TEST_F(StatusLineTest, RunningOutOfTimeTellsBothSidesAndEnds) {
  ASSERT_EQ(Update(), -1);
  PassTimeTo(23, 14, 59);
  ASSERT_EQ(Update(), -1);
  EXPECT_EQ(Cells(73, 79), "1  mins");

  PassTimeTo(23, 15, 0);
  screen.GotoXY(1, 5);
  std::vector<std::uint16_t> cursor_shapes;  // CX of every BIOS set-cursor-shape call
  auto previous = platform::SetInterruptHandler(platform::kVideoInterrupt, [&](platform::Registers& r) {
    if (r.ah() == 0x01) cursor_shapes.push_back(r.cx);
  });
  fossil.output.clear();
  EXPECT_EQ(Update(), 0);
  platform::SetInterruptHandler(platform::kVideoInterrupt, previous);
  EXPECT_EQ(cursor_shapes, std::vector<std::uint16_t>{0x0607});
  EXPECT_EQ(Cells(73, 79), "0  mins");
  EXPECT_EQ(ScreenRow(5), "You ran out of time!");
  EXPECT_EQ(ScreenRow(6), "");
  EXPECT_EQ(screen.WhereY(), 7);  // the message's line end, then the empty line
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(fossil.output, "\r\nYou ran out of time!\r\n");  // on a row of its own, then the line end
}

// The update at the end of start-up already ends a session with nothing allowed;
// a negative allowance leaves the field blank.
TEST_F(StatusLineTest, NoAllowanceEndsAtTheFirstUpdate) {
  const struct {
    std::int16_t limit;
    const char* field;
  } cases[] = {{0, "0  mins"}, {-5, "       "}};
  for (const auto& c : cases) {
    door::session.StatusRedrawNeeded = true;
    door::session.TimeLimitMinutes = c.limit;
    EXPECT_EQ(Update(), 0) << c.limit;
    EXPECT_EQ(Cells(62, 80), "Time Left: " + std::string(c.field) + " ") << c.limit;
  }
}

// From node 100 the node text reaches column 10 and the dot covers its last digit.
TEST_F(StatusLineTest, ANodeNumberShowsWholeAndMovesTheDotAndName) {
  const struct {
    std::uint8_t node;
    const char* start;
    int dot_column;
  } cases[] = {{1, " Node #1 * John", 10}, {99, " Node #99* John", 10}, {100, " Node #100* John", 11},
               {208, " Node #208* John", 11}, {255, " Node #255* John", 11}};
  for (const auto& c : cases) {
    door::session.StatusRedrawNeeded = true;
    door::session.NodeNumber = c.node;
    ASSERT_EQ(Update(), -1);
    const std::string start = Picture(c.start);
    EXPECT_EQ(Cells(1, static_cast<int>(start.size())), start) << int{c.node};
    EXPECT_EQ(screen.AttrAt(c.dot_column, kRow), 0x43) << int{c.node};
    EXPECT_EQ(Cells(43, 71), Picture(" * ALT-C to Chat * Time Left:")) << int{c.node};
  }
}

// A long name runs under the later texts, shows in columns 72 and 80 and stops at
// the last cell of the screen: the screen model's own state after video memory
// would be the first thing an overrun tramples.
TEST_F(StatusLineTest, ALongNameIsCutAtTheEndOfTheScreen) {
  for (std::size_t length : {90u, 255u}) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name.push_back(static_cast<char>('A' + i % 26));
    door::session.UserFullName = common::Text(name);
    door::session.StatusRedrawNeeded = true;
    screen.GotoXY(3, 4);
    ASSERT_EQ(Update(), -1);
    EXPECT_EQ(Cells(12, 42), name.substr(0, 31));
    EXPECT_EQ(Cells(43, 71), Picture(" * ALT-C to Chat * Time Left:"));
    EXPECT_EQ(Cells(72, 72), name.substr(60, 1));
    EXPECT_EQ(Cells(80, 80), name.substr(68, 1));
    EXPECT_EQ(screen.AttrAt(80, kRow), 0x4F);
    EXPECT_EQ(screen.WindowLeft(), 1);
    EXPECT_EQ(screen.WindowTop(), 1);
    EXPECT_EQ(screen.WindowRight(), 80);
    EXPECT_EQ(screen.WindowBottom(), 24);
    EXPECT_EQ(screen.WhereX(), 3);
    EXPECT_EQ(screen.WhereY(), 4);
    EXPECT_EQ(screen.TextAttr(), 0x07);
  }
}

// The attribute is foreground + 16 x background cut to 8 bits; the window is ignored.
TEST_F(StatusLineTest, PutStatusTextWritesCellsWithTheAttribute) {
  const struct {
    std::uint8_t fg, bg, attr;
  } cases[] = {{15, 4, 0x4F}, {3, 4, 0x43}, {15, 15, 0xFF}, {16, 15, 0x00}};
  for (const auto& c : cases) {
    door::PutStatusText(5, 25, "ab", c.fg, c.bg);
    EXPECT_EQ(Cells(5, 6), "ab");
    EXPECT_EQ(screen.AttrAt(5, kRow), c.attr);
    EXPECT_EQ(screen.AttrAt(6, kRow), c.attr);
  }
  door::PutStatusText(80, 25, "xyz", 1, 2);
  EXPECT_EQ(Cells(80, 80), "x");
  EXPECT_EQ(screen.AttrAt(80, kRow), 0x21);
  EXPECT_EQ(screen.WindowBottom(), 24);
  EXPECT_EQ(screen.WhereX(), 1);
}

// An update that goes on gives the time slice back; the one that ends does not.
TEST_F(StatusLineTest, ReleasesTheTimeSliceOnlyWhenTheSessionGoesOn) {
  door::session.HostIdleAvailable = true;
  int releases = 0;
  auto previous = platform::SetInterruptHandler(platform::kMultiplexInterrupt, [&](platform::Registers& r) {
    if (r.ax == 0x1680) {
      ++releases;
      r.set_al(0);
    }
  });
  EXPECT_EQ(Update(), -1);
  EXPECT_EQ(releases, 1);
  PassTimeTo(23, 15, 0);
  EXPECT_EQ(Update(), 0);
  EXPECT_EQ(releases, 1);
  platform::SetInterruptHandler(platform::kMultiplexInterrupt, previous);
}

}  // namespace
