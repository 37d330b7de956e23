// ShowTextFile on a temporary drive: paging every 23 rows (long lines counted as
// the rows they wrap to), bare line feeds, the More prompt and its erasure, break-off keys, the file's end marks, and the colours and ANSI switch
// given back on every way out.
#include <gtest/gtest.h>

#include <string>

#include "door/session/door_session.h"
#include "door/terminal/text_display.h"
#include "tests/door_terminal/terminal_test_support.h"
#include "tests/support/door_fixture.h"

namespace {

using door::session;
using terminal_test::ReleaseWatch;
using terminal_test::TempDrive;

const std::string kPrompt = "Press enter to continue...";
// One backspace for each of the prompt's 26 characters, then a clear to the end of the line.
const std::string kErase = std::string(26, '\b') + "\x1b[K";
const std::string kRestore = "\x1b[0;37m\x1b[40m";  // SetColours(7, 0)

// A keyboard on which one key appears at the given key-waiting test.
class LateKeyboard final : public platform::Keyboard {
 public:
  // checks counts calls of KeyWaiting, not time: with 4, three calls answer false and the fourth
  // finds the key. The count then rests at 0, so the key comes only once.
  LateKeyboard(int checks, std::uint8_t key) : checks_(checks), key_(key) {}
  bool KeyWaiting() override {
    if (checks_ > 0 && --checks_ == 0) waiting_ = true;
    return waiting_;
  }
  std::uint8_t ReadKey() override {
    waiting_ = false;
    return key_;
  }

 private:
  int checks_;
  std::uint8_t key_;
  bool waiting_ = false;
};

// Both ends are included, and numbers below 10 get a leading zero so that a search for one line
// cannot match part of another.
std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  return s;
}

class TextDisplay : public testing_support::DoorFixture {
 protected:
  void SetUp() override {
    StartRemoteAnsiSession();
    session.StatusLineEnabled = false;
    // Makes an idle wait release through interrupt 2Fh, where watch sees it; the answers to the
    // prompt depend on that.
    session.HostIdleAvailable = true;
    session.MorePromptText = common::Text(kPrompt);
  }

  // The answer to the More prompt arrives while the prompt waits, not before.
  void AnswerPromptWith(std::uint8_t key) {
    // A key queued before the display starts would be read by a key check during output, where a
    // space or S breaks the display off. The key is captured by value because the handler outlives
    // this call.
    watch.on_release = [this, key] { keyboard.keys.push_back(key); };
  }

  void Show(const std::string& bytes, bool paging = true) {
    // Written in lower case and asked for in upper case, so the display must find the name
    // whatever its case.
    drive.WriteFile("list.txt", bytes);
    door::ShowTextFile("LIST.TXT", paging);
  }

  TempDrive drive;
  ReleaseWatch watch;
};

TEST_F(TextDisplay, ThirtyLinesPauseAfterTwentyThree) {
  AnswerPromptWith('\r');
  Show(Lines(1, 30));
  const std::string first = Lines(1, 23);
  EXPECT_EQ(fossil.output, first.substr(0, first.size() - 1) + "\r\n" + kPrompt + kErase + kRestore +
                               Lines(24, 30) + kRestore);
  EXPECT_EQ(watch.releases, 1) << "the prompt waited once";
  // Seven lines scrolled the 24-row window: line 24 stands where the prompt was.
  EXPECT_EQ(ScreenRow(1), "line 08");
  EXPECT_EQ(ScreenRow(17), "line 24");
  EXPECT_EQ(ScreenRow(23), "line 30");
  EXPECT_EQ(ScreenRow(24), "");
}

TEST_F(TextDisplay, ExactlyTwentyThreeLinesEndWithThePrompt) {
  AnswerPromptWith('y');
  Show(Lines(1, 23));
  const std::string first = Lines(1, 23);
  // The pause comes with the 23rd line end, before the end of the file is seen, so the two
  // restores follow each other with no text between.
  EXPECT_EQ(fossil.output, first.substr(0, first.size() - 1) + "\r\n" + kPrompt + kErase + kRestore + kRestore);
  EXPECT_EQ(ScreenRow(24), "") << "the prompt is erased locally too";
  EXPECT_EQ(ScreenRow(23), "line 23");
}

// A bare LF goes out as CR LF on both sides; CR LF and a lone CR pass as they are.
TEST_F(TextDisplay, ABareLineFeedGoesOutAsCrLf) {
  Show("one\ntwo\r\nthree\rX\n\n", false);
  EXPECT_EQ(fossil.output, "one\r\ntwo\r\nthree\rX\r\n\r\n" + kRestore);
  EXPECT_EQ(ScreenRow(1), "one");
  EXPECT_EQ(ScreenRow(2), "two");
  EXPECT_EQ(ScreenRow(3), "Xhree");
}

// With the size not known a page is 23 screen rows at 80 columns: a line of 100
// characters takes two, an escape sequence none, a line of exactly 80 one.
TEST_F(TextDisplay, APageCountsTheRowsLinesWrapTo) {
  AnswerPromptWith('n');
  const std::string long_line = std::string(100, 'w') + "\r\n";
  const std::string full_line = "\x1b[1;33m" + std::string(80, 'f') + "\x1b[0m\r\n";
  std::string text;
  for (int i = 0; i < 10; ++i) text += long_line;  // rows 1-20
  text += full_line + full_line + "x\r\ny\r\n";   // rows 21-22, then "x" on 23
  Show(text);
  EXPECT_NE(fossil.output.find("x\r\r\n" + kPrompt), std::string::npos) << fossil.output;  // its LF the prompt's
  EXPECT_EQ(fossil.output.find("y"), std::string::npos);
}

TEST_F(TextDisplay, WithoutPagingThereIsNoPrompt) {
  Show(Lines(1, 60), false);
  EXPECT_EQ(fossil.output, Lines(1, 60) + kRestore);
  EXPECT_EQ(watch.releases, 0);
}

TEST_F(TextDisplay, PromptAnswers) {
  struct Answer {
    std::uint8_t key;
    bool stops;
  };
  // Only N and n stop at the prompt. A space and S, which break off running output, count here as
  // going on.
  for (Answer a : {Answer{'N', true}, Answer{'n', true}, Answer{'Y', false}, Answer{'y', false},
                   Answer{'\r', false}, Answer{' ', false}, Answer{'S', false}}) {
    fossil.output.clear();
    AnswerPromptWith(a.key);
    Show(Lines(1, 25));
    const bool went_on = fossil.output.find("line 24") != std::string::npos;
    EXPECT_EQ(went_on, !a.stops) << "answer " << a.key;
    const std::string tail = kErase + kRestore + (a.stops ? kRestore : Lines(24, 25) + kRestore);
    EXPECT_EQ(fossil.output.substr(fossil.output.size() - tail.size()), tail) << "answer " << a.key;
  }
}

TEST_F(TextDisplay, BreakOffKeysStopBeforeTheByteJustRead) {
  for (std::uint8_t key : {std::uint8_t{' '}, std::uint8_t{'S'}, std::uint8_t{'s'}}) {
    fossil.output.clear();
    // Each byte is followed by one key check before it is sent, so the fourth check belongs to "d"
    // and only "abc" has gone out.
    LateKeyboard late(4, key);  // the fourth byte's key check finds it
    platform::GetMachine().keyboard = &late;
    Show("abcdef");
    // The fixture's keyboard must be back before late goes out of scope, or the machine would keep
    // a pointer to a dead object.
    platform::GetMachine().keyboard = &keyboard;
    EXPECT_EQ(fossil.output, "abc" + kRestore) << "key " << key;
  }
  fossil.output.clear();
  LateKeyboard other(4, 'x');
  platform::GetMachine().keyboard = &other;
  Show("abcdef");
  platform::GetMachine().keyboard = &keyboard;
  EXPECT_EQ(fossil.output, "abcdef" + kRestore) << "any other key is taken and ignored";
  EXPECT_FALSE(other.KeyWaiting());
}

// The bytes of a display go out in runs: a position request among them is answered
// right after it, as one byte at a time, and a long text arrives whole.
TEST_F(TextDisplay, RunsKeepAnswersInPlaceAndEveryByte) {
  Show("ab\x1b[6ncd", false);
  EXPECT_EQ(fossil.output, "ab\x1b[6n\x1b[1;3Rcd" + kRestore);
  fossil.output.clear();
  std::string text;
  for (int i = 0; i < 2000; ++i) text.push_back(static_cast<char>('a' + i % 26));
  Show(text, false);
  EXPECT_EQ(fossil.output, text + kRestore);
}

TEST_F(TextDisplay, CtrlZEndsTheFileAndNulIsSkipped) {
  // The literal is split because "d" and "e" would otherwise be read as more hex digits of the
  // escape, and the length 7 is given because the text holds a NUL.
  Show(std::string("ab\0c\x1A" "de", 7));
  EXPECT_EQ(fossil.output, "abc" + kRestore);
  EXPECT_EQ(ScreenRow(1), "abc");
}

TEST_F(TextDisplay, ColoursAndAnsiComeBackOnEveryWayOut) {
  session.AnsiEnabled = false;  // a plain caller still gets the sequences during the display
  session.CurrentForeground = 3;
  session.CurrentBackground = 1;
  session.MorePromptText = "|14More|07?";
  AnswerPromptWith('n');
  Show(Lines(1, 30));
  EXPECT_FALSE(session.AnsiEnabled);
  EXPECT_EQ(session.CurrentForeground, 3);
  EXPECT_EQ(session.CurrentBackground, 1);
  EXPECT_EQ(screen.TextAttr(), 0x13);
  // The prompt has 11 characters and two bars, 11 - 6 = 5, hence five backspaces. The dark 07
  // carries background 1 again as 44, and so does the restored colour 3.
  EXPECT_NE(fossil.output.find("\x1b[1;33mMore\x1b[0;37;44m?\b\b\b\b\b\x1b[K\x1b[0;36;44m\x1b[44m"), std::string::npos)
      << "five visible characters erased, then the saved colours";

  fossil.output.clear();
  door::ShowTextFile("NOFILE.TXT", true);
  EXPECT_EQ(fossil.output,
            "\x1b[1;31mFile: \x1b[1;36mNOFILE.TXT \x1b[1;31mMissing! Please tell the SysOp.\r\n\x1b[0;36;44m\x1b[44m");
  EXPECT_FALSE(session.AnsiEnabled);
  EXPECT_EQ(session.CurrentForeground, 3);
  EXPECT_EQ(screen.TextAttr(), 0x13);
}

TEST_F(TextDisplay, ALocalExtendedKeyDuringOutputAnswersTheNextPrompt) {
  keyboard.Press(platform::kScanDown);  // read by the first key check: 0 now, the scan code pending
  Show(Lines(1, 30));
  // The prompt takes the pending scan code without polling, so no release occurs, and as it is
  // neither N nor n the display goes on.
  EXPECT_EQ(watch.releases, 0) << "the prompt was answered at once";
  EXPECT_NE(fossil.output.find("line 30"), std::string::npos);
  EXPECT_FALSE(session.PendingKeyValid);
}

TEST(VisibleLength, CountsThreeLessForEveryBarAndNeverBelowZero) {
  EXPECT_EQ(door::VisibleLength("Press enter to continue..."), 26);
  EXPECT_EQ(door::VisibleLength("|14More|07?"), 5);
  EXPECT_EQ(door::VisibleLength(""), 0);
  // 2 - 6 would be -4, and "a|" would give 2 - 3 = -1; both are held at 0, so a prompt like these
  // erases nothing.
  EXPECT_EQ(door::VisibleLength("||"), 0);
  EXPECT_EQ(door::VisibleLength("a|"), 0);
}

}  // namespace
