// The line editor and the history: key sequences and the lines they give, with and
// without ANSI, and what the caller sees of the editing.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "door/session/door_session.h"
#include "shell/shell.h"
#include "tests/shell/shell_fixture.h"

namespace shell_testing {
namespace {

const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);
const std::string kLeft("\0K", 2);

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
      {"tab, escape and bytes above 126 never enter", {}, "a\tb\x1b\x7f\xc8\xff" "c\r", "abc"},
      {"an ANSI arrow is an escape and two letters", {"one"}, "\x1b[A\r", "[A"},
      {"up with an empty history leaves the line", {}, "ab" + kUp + "\r", "ab"},
      {"down on a fresh line empties it", {}, "ab" + kDown + "\r", ""},
      {"other extended keys do nothing", {"one"}, "ab" + kLeft + "\r", "ab"},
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
    std::string keys;
    std::string caller;
  };
  const EchoCase cases[] = {
      {"characters echo one by one", "dir\r", "dir\r\n"},
      {"backspace erases with backspace-blank-backspace", "ab\bc\r", "ab\b \bc\r\n"},
      {"nothing to erase, nothing sent", "\b\t\x1b" "a\r", "a\r\n"},
      {"a recall erases the old text and writes the new", "xy" + kUp + "\r", "xy\b \b\b \bdir\r\n"},
      {"down past the newest erases the line", "ab" + kUp + kDown + "\r", "ab\b \b\b \bdir\b \b\b \b\b \b\r\n"},
  };
  for (const EchoCase& c : cases) {
    StartRemotePlainSession();
    for (auto& slot : shell::state.CommandHistory) slot.Clear();
    History({"dir"});
    fossil.output.clear();
    keys.Type(c.keys);
    Read();
    EXPECT_EQ(fossil.output, c.caller) << c.name;
  }
}

TEST_F(LineEditorTest, PlainEchoOfALongRecallIsComplete) {
  // An erase of 200 characters needs more than one text of 255.
  StartRemotePlainSession();
  History({"short"});
  fossil.output.clear();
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

TEST_F(LineEditorTest, WithAnsiTheLineIsRedrawnBeforeEveryKey) {
  StartRemoteAnsiSession();
  screen.GotoXY(5, 3);
  fossil.output.clear();
  keys.Type("a\b\r");
  Read();
  EXPECT_EQ(fossil.output, "\x1b[3;5H\x1b[K" "\x1b[3;5H\x1b[Ka" "\x1b[3;5H\x1b[K" "\r\n");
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
