// The line editor and the history: key sequences and the lines they give, with and
// without ANSI, and what the caller sees of the editing.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "door/session/door_session.h"
#include "shell/line_view.h"
#include "shell/shell.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/vterm_screen.h"

namespace shell_testing {
namespace {

const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);
const std::string kLeft("\0K", 2);
const std::string kRight("\0M", 2);
const std::string kHome("\0G", 2);
const std::string kEnd("\0O", 2);
const std::string kInsert("\0R", 2);
const std::string kDelete("\0S", 2);

class LineEditorTest : public ShellFixture {
 protected:
  void History(std::initializer_list<const char*> lines) {
    for (const char* line : lines) shell::AddToHistory(line);
  }
  std::string Read() {
    common::Text line;
    shell::ReadCommandLine(line);
    return line.Str();
  }
};

struct KeysCase {
  const char* name;
  std::vector<const char*> history;  // oldest first
  std::string keys;                  // typed locally; Enter ends the line
  std::string line;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(LineEditorTest, KeySequencesGiveTheLineAsTyped) {
  const std::vector<const char*> three = {"one", "two", "three"};
  std::vector<const char*> sixteen;
  static const std::string names[16] = {"h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8",
                                        "h9", "h10", "h11", "h12", "h13", "h14", "h15", "h16"};
  for (const std::string& n : names) sixteen.push_back(n.c_str());
  const KeysCase cases[] = {
      {"case and blanks kept", {}, "  Dir /w \r", "  Dir /w "},
      {"backspace on an empty line does nothing", {}, "\b\bab\bc\r", "ac"},
      {"tab, escape and DEL never enter", {}, "a\tb\x1b\x7f" "c\r", "abc"},
      // CP437 letters and signs were dropped, so a listed name such as CAF\x82.TXT
      // could not be typed.
      {"CP437 bytes 128 to 255 are typed", {}, "caf\x82 \x80\xc8\xff\r", "caf\x82 \x80\xc8\xff"},
      {"an ANSI arrow is an escape and two letters", {"one"}, "\x1b[A\r", "[A"},
      {"up with an empty history leaves the line", {}, "ab" + kUp + "\r", "ab"},
      {"down on a fresh line empties it", {}, "ab" + kDown + "\r", ""},
      {"other extended keys do nothing", {"one"}, "ab" + std::string("\0;", 2) + "\r", "ab"},
      {"first up shows the newest", three, kUp + "\r", "three"},
      {"up stops at the oldest", three, Repeat(kUp, 5) + "\r", "one"},
      {"down walks back to the newest", three, kUp + kUp + kDown + "\r", "three"},
      {"down past the newest empties", three, kUp + kDown + "\r", ""},
      {"after emptying, up starts again at the newest", three, kUp + kDown + kUp + "\r", "three"},
      {"typing edits the recalled line", three, kUp + "x\r", "threex"},
      {"backspace edits the recalled line", three, kUp + "\b\r", "thre"},
      {"sixteen lines: fifteen ups reach the second", sixteen, Repeat(kUp, 15) + "\r", "h2"},
      {"sixteen lines: a sixteenth up changes nothing", sixteen, Repeat(kUp, 16) + "\r", "h2"},
      {"the 256th key is ignored", {}, std::string(255, 'x') + "y\r", std::string(255, 'x')},
  };
  for (bool ansi : {true, false}) {
    for (const KeysCase& c : cases) {
      for (auto& slot : shell::state.CommandHistory) slot.Clear();
      for (const char* h : c.history) shell::AddToHistory(h);
      if (ansi) {
        StartRemoteAnsiSession();
      } else {
        StartRemotePlainSession();
      }
      keys.keys.clear();
      keys.Type(c.keys);
      EXPECT_EQ(Read(), c.line) << c.name << (ansi ? " (ANSI)" : " (plain)");
      EXPECT_TRUE(keys.keys.empty()) << c.name;
    }
  }
}

TEST_F(LineEditorTest, CallerKeysRecallWithZeroAndScanCode) {
  StartRemoteAnsiSession();
  History({"older", "newest"});
  fossil.Type(std::string("\0H\0H\0P\r", 7));
  EXPECT_EQ(Read(), "newest");
  fossil.Type("\x1b[A\r");  // the caller's terminal's Up arrow recalls too
  EXPECT_EQ(Read(), "newest");
}

TEST_F(LineEditorTest, WithoutAnsiTheCallerSeesTheLineAsTyped) {
  struct EchoCase {
    const char* name;
    std::vector<const char*> history;
    std::string keys;
    std::string line;
    std::string caller;
  };
  const EchoCase cases[] = {
      {"characters echo one by one", {"dir"}, "dir\r", "dir", "dir\r\n"},
      {"backspace erases with backspace-blank-backspace", {"dir"}, "ab\bc\r", "ac", "ab\b \bc\r\n"},
      {"nothing to erase, nothing sent", {"dir"}, "\b\t\x1b" "a\r", "a", "a\r\n"},
      {"a recall erases the old text and writes the new", {"dir"}, "xy" + kUp + "\r", "dir", "xy\b \b\b \bdir\r\n"},
      {"down past the newest erases the line", {"dir"}, "ab" + kUp + kDown + "\r", "",
       "ab\b \b\b \bdir\b \b\b \b\b \b\r\n"},
      {"a recall keeps what it shares with the echo", {"dir /w"}, "dir" + kUp + "\r", "dir /w", "dir /w\r\n"},
      // Without ANSI the line only grows and shrinks at its end.
      {"the editing keys do nothing", {"dir"}, "ab" + kLeft + kHome + kDelete + kInsert + "c\r", "abc", "abc\r\n"},
  };
  for (const EchoCase& c : cases) {
    StartRemotePlainSession();
    for (auto& slot : shell::state.CommandHistory) slot.Clear();
    for (const char* h : c.history) shell::AddToHistory(h);
    fossil.output.clear();
    keys.one_at_a_time = true;
    keys.Type(c.keys);
    EXPECT_EQ(Read(), c.line) << c.name;
    EXPECT_EQ(fossil.output, c.caller) << c.name;
  }
}

TEST_F(LineEditorTest, PlainEchoOfALongRecallIsComplete) {
  // An erase of 200 characters needs more than one text of 255.
  StartRemotePlainSession();
  History({"short"});
  fossil.output.clear();
  keys.one_at_a_time = true;
  keys.Type(std::string(200, 'a') + kUp + "\r");
  EXPECT_EQ(Read(), "short");
  EXPECT_EQ(fossil.output, std::string(200, 'a') + Repeat("\b \b", 200) + "short\r\n");
}

TEST_F(LineEditorTest, WithoutAnsiBackspaceStillErasesAfterTheEchoWrapped) {
  // From column 50, 40 characters wrap the local cursor to column 10 of the next row,
  // left of the start column.
  StartRemotePlainSession();
  screen.GotoXY(50, 3);
  keys.Type(std::string(40, 'x') + "\b\b\r");
  EXPECT_EQ(Read(), std::string(38, 'x'));
}

// With ANSI, keys typed one at a time from the prompt in column 5: the line and every
// byte the caller gets. The first byte clears the row right of the prompt; after
// that a key sends only the cells it changed, with relative moves (backspaces,
// cursor forward and back), and never a row.
TEST_F(LineEditorTest, WithAnsiEachKeySendsOnlyWhatItChanged) {
  struct EditCase {
    const char* name;
    std::vector<const char*> history;
    std::string keys;
    std::string line;
    std::string caller;  // after the clear, up to the line end
  };
  const EditCase cases[] = {
      {"appending sends the characters alone", {}, "dir\r", "dir", "dir"},
      {"backspace at the end", {}, "ab\b\r", "a", "ab" "\b\x1b[K"},
      {"the caller's DEL is not backspace locally", {}, "ab\x7f\r", "ab", "ab"},
      {"left moves back", {}, "ab" + kLeft + "\r", "ab", "ab\b"},
      {"left at the start and right at the end do nothing", {}, kLeft + "a" + kRight + "\r", "a", "a"},
      {"right writes the character passed over", {}, "abc" + kLeft + kLeft + kRight + "\r", "abc", "abc\b\bb"},
      {"typing inside inserts", {}, "ac" + kLeft + "b\r", "abc", "ac\b" "bc\b"},
      {"backspace inside closes the gap", {}, "abc" + kLeft + "\b\r", "ac", "abc\b" "\bc\x1b[K\b"},
      {"home, then delete under the cursor", {}, "abc" + kHome + kDelete + "\r", "bc", "abc\b\b\b" "bc\x1b[K\b\b"},
      {"far moves are cursor sequences", {}, "abcdef" + kHome + kEnd + "\r", "abcdef", "abcdef\x1b[6D\x1b[6C"},
      {"delete at the end does nothing", {}, "ab" + kDelete + "\r", "ab", "ab"},
      {"insert switches to typing over", {}, "abc" + kHome + kInsert + "XY\r", "XYc", "abc\b\b\bXY"},
      {"typing over at the end appends", {}, "ab" + kInsert + "c\r", "abc", "abc"},
      {"insert again switches back", {}, "ab" + kHome + kInsert + kInsert + "X\r", "Xab", "ab\b\bXab\b\b"},
      {"a recall rewrites from the first difference", {"dir /w"}, "dix" + kUp + "\r", "dir /w", "dix\br /w"},
      {"a shorter recall clears the rest", {"d"}, "xyz" + kUp + "\r", "d", "xyz\b\b\bd\x1b[K"},
      {"a recall puts the cursor at the end", {"dir"}, "ab" + kLeft + kUp + "\r", "dir", "ab\b\bdir"},
      {"down past the newest empties the line", {"dir"}, kUp + kDown + "\r", "", "dir\b\b\b\x1b[K"},
      {"a key that changes nothing sends nothing", {}, "a\t\x1b\x01\r", "a", "a"},
      {"the 256th key sends nothing", {}, std::string(255, 'x') + "y\r", std::string(255, 'x'), ""},
  };
  for (const EditCase& c : cases) {
    StartRemoteAnsiSession();
    for (auto& slot : shell::state.CommandHistory) slot.Clear();
    for (const char* h : c.history) shell::AddToHistory(h);
    screen.ClearWindow();
    screen.GotoXY(5, 3);
    fossil.output.clear();
    keys.one_at_a_time = true;
    keys.Type(c.keys);
    EXPECT_EQ(Read(), c.line) << c.name;
    if (c.line.size() < 255) {
      EXPECT_EQ(fossil.output, "\x1b[K" + c.caller + "\r\n") << c.name;
    }
  }
}

TEST_F(LineEditorTest, TheCallersDelErasesLeftOfTheCursor) {
  for (bool ansi : {true, false}) {
    StartRemoteAnsiSession();
    door::session.AnsiEnabled = ansi;
    fossil.Type("abc\x7f\x7f" "d\r");
    EXPECT_EQ(Read(), "ad") << (ansi ? "ANSI" : "plain");
    fossil.Type(std::string("\x7f\x7f\x7f" "ab\0K\x7f\r", 9));
    EXPECT_EQ(Read(), ansi ? "b" : "a") << (ansi ? "ANSI" : "plain");
  }
}

TEST_F(LineEditorTest, ABurstOfKeysIsDrawnOnce) {
  // A paste: every key is waiting before the first is read, so the screens are
  // brought up to date once, before Enter, with the line as it ends.
  StartRemoteAnsiSession();
  screen.GotoXY(5, 3);
  fossil.output.clear();
  keys.Type("xyz\b\b\b" + std::string(300, 'q') + "\b\r");
  EXPECT_EQ(Read(), std::string(254, 'q'));
  EXPECT_EQ(fossil.output, "\x1b[K<" + std::string(74, 'q') + "\r\n");
}

TEST_F(LineEditorTest, TheCallerSeesTheLineBesideItsOwnPromptOnAnyRow) {
  // The caller's prompt stands on row 17 of a 40-row screen below a banner, with old
  // text after it; the local prompt on row 3. Each run types the keys of the steps so
  // far: a real terminal fed the caller's bytes shows the local row on its own prompt
  // row, with the cursor in the column the view puts it.
  const std::string typed = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!@#$%^&*()-_=+[]{};:,./?|~`";
  ASSERT_EQ(typed.size(), 89u);
  const struct {
    const char* name;
    std::string keys;
    int cursor_column;
  } steps[] = {
      {"typed past the right edge", typed, 80},
      {"home shows the start and the right mark", kHome, 5},
      {"a character inserted at the start", "X", 6},
      {"the cursor walks right past the view", Repeat(kRight, 76), 78},
      {"delete inside a scrolled view", kDelete, 78},
      {"end shows the tail", kEnd, 80},
      {"backspaces bring the whole line into view", std::string(40, '\b'), 54},
      {"left into the middle and type over", Repeat(kLeft, 10) + kInsert + "OVER", 48},
  };
  std::string so_far;
  for (const auto& step : steps) {
    so_far += step.keys;
    StartRemoteAnsiSession();
    screen.ClearWindow();
    screen.GotoXY(1, 3);
    screen.Write("C:\\>");
    testing_support::CallerScreen caller(testing_support::CallerScreen::Encoding::kPcBytes, 40);
    caller.Feed("banner text left by the BBS\x1b[17;1HC:\\>old text\x1b[17;5H");
    fossil.output.clear();
    keys.one_at_a_time = true;
    keys.Type(so_far + "\r");
    Read();
    // Up to Enter's line end.
    ASSERT_GE(fossil.output.size(), 2u);
    caller.Feed(std::string_view(fossil.output).substr(0, fossil.output.size() - 2));
    EXPECT_EQ(caller.Row(17), ScreenRow(3)) << step.name;
    EXPECT_EQ(caller.CursorRow(), 17) << step.name;
    EXPECT_EQ(caller.CursorColumn(), step.cursor_column) << step.name;
    EXPECT_EQ(caller.Row(1), "banner text left by the BBS") << step.name;
  }
  EXPECT_EQ(ScreenRow(3), "C:\\>X0123456789abcdefghijklmnopqrstuvwxyzABOVERGHIJKL");
}

TEST_F(LineEditorTest, HomeOnALongLineShowsItsStartAndARightMark) {
  StartRemoteAnsiSession();
  screen.GotoXY(1, 3);
  screen.Write("C:\\>");
  keys.Type(std::string(50, 'a') + std::string(50, 'b') + kHome + "\r");
  EXPECT_EQ(Read(), std::string(50, 'a') + std::string(50, 'b'));
  EXPECT_EQ(ScreenRow(3), "C:\\>" + std::string(50, 'a') + std::string(24, 'b') + ">");
}

TEST_F(LineEditorTest, AfterAChatThePromptAndLineAreDrawnAgainOnTheCursorsRow) {
  // The sysop's chat writes over the prompt's row; the prompt and the whole line come
  // back on the row the chat ended on, on both sides.
  StartRemoteAnsiSession();
  screen.GotoXY(1, 3);
  screen.Write("C:\\>");
  keys.one_at_a_time = true;
  keys.Type("ab");
  keys.Press(0x2E);  // Alt-C
  keys.Type("\x1b" "c\r");
  fossil.output.clear();
  EXPECT_EQ(Read(), "abc");
  const std::string out = fossil.output;
  EXPECT_NE(out.find("Chat with ya later..\r\n\x1b[0;37m\r\x1b[K\x1b[0;37mC:\\>abc\r\n"), std::string::npos) << out;
  EXPECT_EQ(ScreenRow(screen.WhereY() - 1), "C:\\>abc");
}

TEST_F(LineEditorTest, WithoutAnsiAChatLeavesTheOldEchoAndThePromptAndLineAreWrittenAgain) {
  // Backspaces could not reach the echo above the chat: the prompt and the whole
  // line are written again where the chat ended, and editing goes on from there.
  StartRemotePlainSession();
  keys.one_at_a_time = true;
  keys.Type("ab");
  keys.Press(0x2E);  // Alt-C
  keys.Type("\x1b" "c\b\r");
  fossil.output.clear();
  EXPECT_EQ(Read(), "ab");
  const std::string out = fossil.output;
  const std::size_t bye = out.find("Chat with ya later..\r\n");
  ASSERT_NE(bye, std::string::npos) << out;
  EXPECT_EQ(out.substr(bye + 22), "C:\\>abc\b \b\r\n");
}

TEST_F(LineEditorTest, ALongLineScrollsWithinThePromptRow) {
  StartRemoteAnsiSession();
  screen.GotoXY(1, 3);
  screen.Write("C:\\>");
  keys.Type(std::string(90, 'x') + "yz\r");
  EXPECT_EQ(Read(), std::string(90, 'x') + "yz");
  // The last redraw: the cut mark and the line's tail up to the last column but one,
  // so nothing wrapped and Enter's line end went to the next row.
  EXPECT_EQ(ScreenRow(3), "C:\\><" + std::string(72, 'x') + "yz");
  EXPECT_EQ(ScreenRow(4), "");
  EXPECT_EQ(screen.WhereY(), 4);

  // Backspaces bring the whole line back into view.
  screen.ClearWindow();
  screen.GotoXY(1, 3);
  screen.Write("C:\\>");
  keys.Type(std::string(90, 'x') + std::string(40, '\b') + "\r");
  EXPECT_EQ(Read(), std::string(50, 'x'));
  EXPECT_EQ(ScreenRow(3), "C:\\>" + std::string(50, 'x'));
}

TEST_F(LineEditorTest, APromptNearTheRightEdgeStartsTheLineOnAFreshRow) {
  StartRemoteAnsiSession();
  screen.GotoXY(76, 3);
  keys.Type("ab\r");
  EXPECT_EQ(Read(), "ab");
  EXPECT_EQ(ScreenRow(4), "ab");
}

TEST_F(LineEditorTest, TheViewIsLostWhenItsRowChangesUnderAStillCursor) {
  // The row is looked at again only after the screen changed; a change after a
  // look that found the view whole is still seen, with the cursor where it was.
  StartRemoteAnsiSession();
  screen.GotoXY(1, 3);
  screen.Write("C:\\>");
  shell::LineView view;
  shell::BeginView(view, true);
  shell::UpdateView(view, "abc", 3);
  shell::CheckView(view);
  shell::CheckView(view);
  EXPECT_TRUE(view.known);
  const int x = screen.WhereX(), y = screen.WhereY();
  screen.GotoXY(6, y);
  screen.Write("X");
  screen.GotoXY(x, y);
  shell::CheckView(view);
  EXPECT_FALSE(view.known);
}

TEST(HistoryTest, EmptyLinesAreNotStoredBlanksAndDuplicatesAre) {
  for (auto& slot : shell::state.CommandHistory) slot.Clear();
  shell::AddToHistory("dir");
  shell::AddToHistory("");
  shell::AddToHistory("   ");
  shell::AddToHistory("dir");
  const auto& h = shell::state.CommandHistory;
  EXPECT_EQ(h[15], "dir");
  EXPECT_EQ(h[14], "   ");
  EXPECT_EQ(h[13], "dir");
  EXPECT_TRUE(h[12].Empty());
}

}  // namespace
}  // namespace shell_testing
