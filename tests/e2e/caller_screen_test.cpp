// What the caller's own terminal shows, with libvterm as that terminal: the typed
// line beside the caller's prompt whatever the terminal's height and whatever stood
// on it before the door, after listings that scroll it and after a CLS that clears
// only the sysop's window; the caller's DEL and editing keys, the sysop's editing
// keys, TYPE page by page, and what a paste costs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/e2e/harness.h"
#include "tests/e2e/remote_session.h"
#include "tests/support/vterm_screen.h"

namespace {

using e2e::Door;
using e2e::kDoorPrompt;
using testing_support::CallerScreen;

const std::string kCallerHome("\0G", 2);  // a caller's 0 and a PC scan code
const std::string kCallerEnd("\0O", 2);
const std::string kCallerLeft("\0K", 2);
const std::string kCallerDelete("\0S", 2);
constexpr const char* kSysopLeft = "\x1b[D";  // the sysop terminal's cursor keys
constexpr const char* kSysopHome = "\x1b[H";
constexpr std::size_t kPromptLength = 9;      // "C:\DOORS>"

// What the BBS left on the caller's screen before it started the door: its menu, and
// the cursor in the middle of a line.
std::string BbsScreen(int rows) {
  std::string s;
  for (int i = 1; i < rows; ++i) s += "BBS menu line " + std::to_string(i) + " with its own text\r\n";
  return s + "Starting the door...";
}

// How often text occurs in s.
std::size_t Count(const std::string& s, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size())) ++n;
  return n;
}

class CallerScreenTest : public e2e::RemoteSession {
 protected:
  // The caller runs a command and waits for the prompt after it.
  void Command(const std::string& line) {
    const std::size_t prompts = Count(door.CallerOutput(), kDoorPrompt);
    door.CallerType(line + "\r");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Count(door.CallerOutput(), kDoorPrompt) <= prompts) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no prompt after " << line;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // The caller types keys and waits until the door has echoed marker after them.
  void TypeAndWait(const std::string& keys, const std::string& marker) {
    const std::size_t from = door.CallerOutput().size();
    door.CallerType(keys);
    ASSERT_TRUE(WaitAfter(marker, from)) << "no echo of " << marker;
  }
  // The caller's terminal of the given height: the BBS's screen, then all the door sent.
  void Show(CallerScreen& screen) {
    screen.Feed(BbsScreen(screen.Rows()));
    screen.Feed(door.CallerOutput());
  }
  // The caller's cursor row holds the prompt and line, with the cursor at column.
  void ExpectLineBesidePrompt(const CallerScreen& screen, const std::string& line, int cursor_column,
                              const std::string& context) {
    EXPECT_EQ(screen.Row(screen.CursorRow()), kDoorPrompt + line) << context;
    EXPECT_EQ(screen.CursorColumn(), cursor_column) << context;
    int rows_with_line = 0;
    for (int row = 1; row <= screen.Rows(); ++row) {
      if (screen.Row(row).find(line) != std::string::npos) ++rows_with_line;
    }
    EXPECT_EQ(rows_with_line, 1) << context << ": the line stands on one row only";
  }
};

class CallerHeights : public CallerScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(CallerHeights, TheTypedLineStaysBesideTheCallersPrompt) {
  const int rows = GetParam();
  e2e::FillDirectory(drive, "DOORS", 30);
  LogOn();
  const struct {
    const char* name;
    std::vector<std::string> commands;
  } stages[] = {
      {"on a screen the BBS left full", {}},
      {"after listings that scrolled the screen", {"dir", "dir", "dir"}},
      {"after CLS, which clears only the sysop's window", {"cls"}},
      {"after a CLS and another listing", {"dir", "cls", "ver"}},
  };
  int stage_number = 0;
  for (const auto& stage : stages) {
    for (const std::string& c : stage.commands) Command(c);
    const std::string tag = "stage" + std::to_string(++stage_number);
    // Typed, erased with the caller's DEL, edited with its 0-and-scan-code keys.
    TypeAndWait("ver " + tag + "xx", tag + "xx");
    TypeAndWait("\x7f\x7fQ", "Q");
    {
      CallerScreen screen(CallerScreen::Encoding::kPcBytes, rows);
      Show(screen);
      ExpectLineBesidePrompt(screen, "ver " + tag + "Q", static_cast<int>(kPromptLength + 4 + tag.size() + 2),
                             std::string(stage.name) + ", typed");
    }
    TypeAndWait(kCallerHome + "#", "#");
    TypeAndWait(kCallerEnd + kCallerLeft + kCallerDelete + "@", "@");
    {
      CallerScreen screen(CallerScreen::Encoding::kPcBytes, rows);
      Show(screen);
      ExpectLineBesidePrompt(screen, "#ver " + tag + "@", static_cast<int>(kPromptLength + 5 + tag.size() + 2),
                             std::string(stage.name) + ", edited");
    }
    Command("");
  }
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, CallerHeights, ::testing::Values(24, 25, 40),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "Rows"; });

TEST_F(CallerScreenTest, TheSysopsEditingKeysEditTheLineOnBothScreens) {
  LogOn();
  ASSERT_TRUE(door.WaitSysop("Time Left:"));
  const std::size_t from = door.CallerOutput().size();
  door.SysopType("dir");
  ASSERT_TRUE(WaitAfter("dir", from));
  door.SysopType(std::string(kSysopLeft) + kSysopLeft + "x");
  ASSERT_TRUE(WaitAfter("x", from));
  door.SysopType(std::string(kSysopHome) + "v");
  ASSERT_TRUE(WaitAfter("v", from));
  CallerScreen caller(CallerScreen::Encoding::kPcBytes, 30);
  Show(caller);
  ExpectLineBesidePrompt(caller, "vdxir", static_cast<int>(kPromptLength) + 2, "the caller");
  // The sysop's screen is the local model drawn on the sysop's terminal.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  CallerScreen sysop(CallerScreen::Encoding::kUtf8);
  sysop.Feed(door.SysopOutput());
  EXPECT_EQ(sysop.Row(sysop.CursorRow()), std::string(kDoorPrompt) + "vdxir");
  EXPECT_EQ(sysop.CursorColumn(), static_cast<int>(kPromptLength) + 2);
  door.SysopType("\r");
  EXPECT_TRUE(WaitAfter("Bad command or filename", from));
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

TEST_F(CallerScreenTest, TypePagesAFile) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "Text line " + std::to_string(i) + "\r\n";
  drive.Write("DOORS/Notes.Txt", text);
  LogOn();
  const std::size_t from = door.CallerOutput().size();
  door.CallerType("type notes.txt\r");
  ASSERT_TRUE(WaitAfter("Press enter to continue...", from)) << door.CallerOutput();
  {
    CallerScreen screen;
    Show(screen);
    EXPECT_EQ(screen.Row(screen.CursorRow() - 1), "Text line 23");
    EXPECT_EQ(door.CallerOutput().find("Text line 24"), std::string::npos);
  }
  door.CallerType("\r");
  ASSERT_TRUE(WaitAfter("Text line 30\r\n", from));
  ASSERT_TRUE(WaitAfter(kDoorPrompt, from + 1));
  door.CallerType("type nothere.txt\r");
  EXPECT_TRUE(WaitAfter("File not found", from));
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

// A paste costs the caller about what it holds: keys that only append are echoed
// alone, a burst is drawn once, and a key that changes nothing sends nothing.
TEST_F(CallerScreenTest, APasteSendsAboutAsManyBytesAsItHolds) {
  LogOn();
  const struct {
    const char* name;
    std::string line;  // repeated up to a megabyte
  } pastes[] = {
      {"lines longer than the screen", std::string(300, 'z') + "\r"},
      {"one line of a megabyte", std::string(1, 'z')},
  };
  for (const auto& paste : pastes) {
    std::string bytes;
    while (bytes.size() < (1u << 20)) bytes += paste.line;
    bytes += "\r";
    const std::uint64_t before = door.CallerBytesReceived();
    ASSERT_EQ(door.CallerFlood(bytes), bytes.size()) << paste.name;
    door.ForgetOutput();
    door.CallerType("ver\r");
    ASSERT_TRUE(door.WaitCaller("Vorlask v1.0", Door::Duration(60000))) << paste.name;
    const std::uint64_t sent = door.CallerBytesReceived() - before;
    std::printf("%s: %zu bytes pasted, %llu sent\n", paste.name, bytes.size(), static_cast<unsigned long long>(sent));
    EXPECT_LT(sent, bytes.size()) << paste.name;
  }
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_LT(door.PeakMemoryKiB(), e2e::kMemoryBoundKiB);
}

}  // namespace
