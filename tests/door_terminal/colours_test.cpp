// Colour changes on both sides and the pipe-code writer.
#include <gtest/gtest.h>

#include <string>

#include "door/session/door_session.h"
#include "door/terminal/colours.h"
#include "door/terminal/pipe_codes.h"
#include "tests/support/door_fixture.h"

namespace {

using door::session;

// Expected bytes for one colour over background 0 and over background 4. From 8 up both strings
// are equal, because a "1;" sequence does not reset the background the caller already has.
struct ForegroundRow {
  int colour;
  const char* on_black;
  const char* on_red;  // CurrentBackground 4
};

// The foreground table: dark colours reset with "0;" and carry a non-black
// background again; bright colours never carry it.
const ForegroundRow kForegroundTable[] = {
    {0, "\x1b[0;30m", "\x1b[0;30;41m"},  {1, "\x1b[0;34m", "\x1b[0;34;41m"},  {2, "\x1b[0;32m", "\x1b[0;32;41m"},
    {3, "\x1b[0;36m", "\x1b[0;36;41m"},  {4, "\x1b[0;31m", "\x1b[0;31;41m"},  {5, "\x1b[0;35m", "\x1b[0;35;41m"},
    {6, "\x1b[0;33m", "\x1b[0;33;41m"},  {7, "\x1b[0;37m", "\x1b[0;37;41m"},  {8, "\x1b[1;30m", "\x1b[1;30m"},
    {9, "\x1b[1;34m", "\x1b[1;34m"},     {10, "\x1b[1;32m", "\x1b[1;32m"},    {11, "\x1b[1;36m", "\x1b[1;36m"},
    {12, "\x1b[1;31m", "\x1b[1;31m"},    {13, "\x1b[1;35m", "\x1b[1;35m"},    {14, "\x1b[1;33m", "\x1b[1;33m"},
    {15, "\x1b[1;37m", "\x1b[1;37m"},
};

// Indexed by the door's background number, whose order is not ANSI's: bits 0 and 2 change places,
// so 1 gives 44, 4 gives 41, 3 gives 46 and 6 gives 43, while 0, 2, 5 and 7 keep their digit.
const char* const kBackgroundTable[8] = {"\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m",
                                         "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m"};

class Colours : public testing_support::DoorFixture {
 protected:
  void SetUp() override { StartRemoteAnsiSession(); }
};

TEST_F(Colours, SetForegroundSendsTheTableSequenceAndSetsTheLocalColour) {
  for (const ForegroundRow& row : kForegroundTable) {
    for (std::uint8_t background : {std::uint8_t{0}, std::uint8_t{4}}) {
      fossil.output.clear();
      // The session's background and the local attribute are set by hand to agree, since the
      // remote sequence is checked against the one and the local cell colour against the other.
      // Colour 7 over background 4 must send "0;37;41" and leave 0x47.
      session.CurrentBackground = background;
      screen.SetTextAttr(static_cast<std::uint8_t>(background << 4));
      door::SetForeground(static_cast<std::uint8_t>(row.colour));
      EXPECT_EQ(fossil.output, background ? row.on_red : row.on_black) << row.colour;
      EXPECT_EQ(screen.TextAttr(), (background << 4) | row.colour) << row.colour;
      EXPECT_EQ(session.CurrentForeground, row.colour);
    }
  }
}

TEST_F(Colours, SetBackgroundSendsItsOwnSequence) {
  for (std::uint8_t b = 0; b < 8; ++b) {
    fossil.output.clear();
    door::SetBackground(b);
    EXPECT_EQ(fossil.output, kBackgroundTable[b]);
    // The shift drops the foreground in the low four bits and the mask drops the blink bit, which
    // leaves the background's three bits.
    EXPECT_EQ((screen.TextAttr() >> 4) & 7, b);
    EXPECT_EQ(session.CurrentBackground, b);
  }
}

TEST_F(Colours, EveryBackgroundSuffixFollowsTheResetOfADarkColour) {
  for (std::uint8_t b = 1; b < 8; ++b) {
    // Replacing the two bytes ESC and "[" by ";" turns the background's own sequence into a
    // suffix: for 1, ESC[44m becomes ";44m" and the whole ESC[0;37;44m. The loop starts at 1
    // because black adds no suffix.
    std::string expected = "\x1b[0;37" + std::string(kBackgroundTable[b]).replace(0, 2, ";");
    EXPECT_EQ(door::ForegroundSequence(7, b).Str(), expected) << int(b);
  }
}

TEST_F(Colours, SetColoursBuildsTheForegroundOverTheOldBackground) {
  session.CurrentBackground = 4;
  // The foreground goes out while CurrentBackground is still 4, so its reset carries 41 again, and
  // only then does 40 replace it. Changing the background first would give other bytes for the
  // same final colours.
  door::SetColours(7, 0);
  EXPECT_EQ(fossil.output, "\x1b[0;37;41m\x1b[40m");
  EXPECT_EQ(screen.TextAttr(), 0x07);
}

TEST_F(Colours, LocalModeChangesOnlyTheLocalSide) {
  StartLocalAnsiSession();
  door::SetColours(14, 1);
  EXPECT_EQ(fossil.output, "");
  EXPECT_TRUE(fossil.calls.empty());
  // Background 1 in the high four bits and foreground 14 in the low four make 0x1E.
  EXPECT_EQ(screen.TextAttr(), 0x1E);
  EXPECT_EQ(session.CurrentForeground, 14);
  EXPECT_EQ(session.CurrentBackground, 1);
}

TEST_F(Colours, AnsiOffChangesNothingAtAll) {
  session.AnsiEnabled = false;
  // The starting colours differ from the ones asked for in both halves, and 0x23 is the same pair,
  // 3 on 2, so a change to either half on either side would show.
  session.CurrentForeground = 3;
  session.CurrentBackground = 2;
  screen.SetTextAttr(0x23);
  door::SetColours(12, 5);
  EXPECT_EQ(fossil.output, "");
  EXPECT_EQ(screen.TextAttr(), 0x23);
  EXPECT_EQ(session.CurrentForeground, 3);
  EXPECT_EQ(session.CurrentBackground, 2);
}

// Tilde markup can pass 16 to 99: the local side blinks the low four bits, the
// caller gets the steady colour of the low four bits.
TEST_F(Colours, ForegroundAboveFifteenIsTheLowFourBits) {
  session.CurrentBackground = 1;
  screen.SetTextAttr(0x10);
  // 20 is 16 + 4: the caller gets dark red with background 1 carried again, the local attribute
  // becomes 0x94, and CurrentForeground keeps the unmasked 20.
  door::SetForeground(20);
  EXPECT_EQ(fossil.output, "\x1b[0;31;44m");
  EXPECT_EQ(screen.TextAttr(), 0x80 | 0x10 | 4);
  EXPECT_EQ(session.CurrentForeground, 20);
  fossil.output.clear();
  // 30 is 16 + 14, a bright colour, so the background is not sent again although the local blink
  // bit stays set.
  door::SetForeground(30);
  EXPECT_EQ(fossil.output, "\x1b[1;33m");
  EXPECT_EQ(screen.TextAttr(), 0x80 | 0x10 | 14);
  fossil.output.clear();
  door::SetForeground(15);
  EXPECT_EQ(screen.TextAttr(), 0x1F) << "a colour up to 15 ends the blink";
}

// One row of the pipe-code table. The name becomes part of the test's name, so it must be unique
// and hold only letters and digits; remote is the caller's whole output and row1 the first local
// row.
struct PipedCase {
  const char* name;
  const char* text;
  bool ansi;
  std::string remote;
  std::string row1;
};

class Piped : public testing_support::DoorFixture, public ::testing::WithParamInterface<PipedCase> {};

TEST_P(Piped, WritesTextAndActsOnCodes) {
  const PipedCase& c = GetParam();
  StartRemoteAnsiSession();
  // Set after the session has started, so that the case's own value is the one in force when the
  // text is written.
  session.AnsiEnabled = c.ansi;
  door::WritePiped(c.text);
  EXPECT_EQ(fossil.output, c.remote);
  EXPECT_EQ(ScreenRow(1), c.row1);
}

// A bar takes the two characters after it as a number: 1 to 15 set the foreground, 16 to 23 the
// background less 16, so 23 gives 7 and sends 47. Other numbers vanish, and what is no number
// stays text. In "||12" the first bar is therefore printed and the second one starts a code.
INSTANTIATE_TEST_SUITE_P(
    Table, Piped,
    ::testing::Values(PipedCase{"ForegroundThenText", "|12Hello", true, "\x1b[1;31mHello", "Hello"},
                      PipedCase{"AnsiOffSwallowsTheCode", "|12Hello", false, "Hello", "Hello"},
                      PipedCase{"BackgroundBlack", "|16", true, "\x1b[40m", ""},
                      PipedCase{"BackgroundGrey", "|23", true, "\x1b[47m", ""},
                      PipedCase{"TwentyFourIsSwallowed", "|24x", true, "x", "x"},
                      PipedCase{"ZeroIsSwallowed", "|00x", true, "x", "x"},
                      PipedCase{"MinusOneIsSwallowed", "|-1x", true, "x", "x"},
                      PipedCase{"BlankAndDigit", "| 5", true, "\x1b[0;35m", ""},
                      PipedCase{"HexNumber", "|$F", true, "\x1b[1;37m", ""},
                      PipedCase{"LowerCaseCrIsText", "|cr", true, "|cr", "|cr"},
                      PipedCase{"LettersAreText", "|ab", true, "|ab", "|ab"},
                      PipedCase{"DigitAndLetterIsText", "|5x", true, "|5x", "|5x"},
                      PipedCase{"BarAtTheEnd", "a|", true, "a|", "a|"},
                      PipedCase{"DoubleBar", "||12", true, "|\x1b[1;31m", "|"},
                      PipedCase{"BarAndSevenAtTheEnd", "ab|7", true, "ab\x1b[0;37m", "ab"},
                      PipedCase{"CrEndsTheLine", "a|CRb", true, "a\r\nb", "a"},
                      PipedCase{"CrEndsTheLineWithAnsiOff", "a|CRb", false, "a\r\nb", "a"}),
    [](const ::testing::TestParamInfo<PipedCase>& p) { return std::string(p.param.name); });

TEST_F(Colours, PipedColoursReachTheLocalCells) {
  // Codes take no cell, so "Hi" fills columns 1 and 2 and "!" lands in column 3. Code 17 sets
  // background 1, and 11 over it gives 0x1B.
  door::WritePipedLine("|12Hi|17|11!");
  EXPECT_EQ(screen.AttrAt(1, 1), 0x0C);
  EXPECT_EQ(screen.AttrAt(3, 1), 0x1B);
  EXPECT_EQ(fossil.output, "\x1b[1;31mHi\x1b[44m\x1b[1;36m!\r\n");
  EXPECT_EQ(screen.WhereY(), 2);
}

}  // namespace
