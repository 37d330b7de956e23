// The command loop: which row of the dispatch table a typed line takes, shown by
// its effect; CLS and VER; the history keeping lines as typed.
#include <gtest/gtest.h>

#include "door/session/door_session.h"
#include "platform/dos/dos.h"
#include "shell/shell.h"
#include "tests/shell/shell_fixture.h"

namespace shell_testing {
namespace {

class CommandLoopTest : public ShellFixture {
 protected:
  CommandLoopTest() {
    fs::create_directory(OnC("doors"));
    fs::create_directory(OnC("x"));
    a_root = scratch / "a";
    fs::create_directory(a_root);
    std::string error;
    EXPECT_TRUE(platform::dos::InitDrives(
        "A=" + a_root.string() + ";C=" + c_root.string() + ";D=" + d_root.string(), error))
        << error;
    // The interpreter only notes its command line; it writes no listing.
    words = scratch / "words";
    SetComspec(WriteScript("fakecmd", "echo \"$*\" >> " + words.string() + "\n").string());
    StartRemotePlainSession();
  }
  fs::path a_root;
  fs::path words;
};

struct DispatchCase {
  const char* typed;
  const char* effect;       // what the caller gets between the line and the next prompt
  const char* directory;    // the directory the next prompt shows
  const char* interpreter;  // the interpreter's command line, or "" when it did not run
};

constexpr char kBad[] = "Bad command or filename\r\n\r\n";
// After the colours the listing's display gives back, though it showed nothing.
constexpr char kNoListing[] = "\x1b[0;37m\x1b[40mNo listing from the command interpreter\r\n\r\n";

TEST_F(CommandLoopTest, EachLineTakesItsRowOfTheTable) {
  const DispatchCase cases[] = {
      {"EXIT NOW", kBad, "C:\\", ""},
      {"cdx", "", "C:\\X", ""},
      {"CD", "C:\\\r\n\r\n", "C:\\", ""},
      {"cd..", "Invalid directory\r\n\r\n", "C:\\", ""},
      {"dir", kNoListing, "C:\\", "/c DIR"},
      {"  dir /w ", kNoListing, "C:\\", "/c DIR /W"},
      // Glued to its switch or path, a built-in's word was refused.
      {"DIR/W", kNoListing, "C:\\", "/c DIR /W"},
      {"dir..", kNoListing, "C:\\", "/c DIR .."},
      {"dir\\doors", kNoListing, "C:\\", "/c DIR \\DOORS"},
      {"MD\\NEW", "\r\n", "C:\\", ""},
      {"DELTREE\\NEW", "\r\n", "C:\\", ""},
      {"type\\missing.txt", "File not found\r\n\r\n", "C:\\", ""},
      {"DIR.TXT", kBad, "C:\\", ""},
      {"DIRX", kBad, "C:\\", ""},
      {"ex  set", "", "C:\\", "/c set"},
      {"EX", kBad, "C:\\", ""},
      {"MD", kBad, "C:\\", ""},
      {"DEL", kBad, "C:\\", ""},
      {"DELTREE", kBad, "C:\\", ""},
      {"ex    ", kBad, "C:\\", ""},
      {"a:", "", "A:\\", ""},
      {"A:", "", "A:\\", ""},
      {"A", kBad, "C:\\", ""},
      {"1:", kBad, "C:\\", ""},
      {"C:\\DOORS", "", "C:\\DOORS", ""},
      {"hello", kBad, "C:\\", ""},
      {"", "", "C:\\", ""},
      {"   ", "", "C:\\", ""},
  };
  for (const DispatchCase& c : cases) {
    ASSERT_EQ(platform::dos::ChangeDirectory("C:\\"), platform::dos::kOk);
    fs::remove(words);
    fossil.output.clear();
    // EXIT waits for the next prompt: a key typed earlier would reach EX's program.
    keys.Type(std::string(c.typed) + "\r");
    keys.AnswerPrompt(std::string(c.directory) + ">", "exit\r");
    shell::CommandLoop();
    const std::string expected =
        std::string("C:\\>") + c.typed + "\r\n" + c.effect + c.directory + ">exit\r\n";
    EXPECT_EQ(fossil.output, expected) << "line: [" << c.typed << "]";
    const std::string ran = fs::exists(words) ? ReadHostFile(words) : "";
    EXPECT_EQ(ran, *c.interpreter ? std::string(c.interpreter) + "\n" : "") << "line: [" << c.typed << "]";
  }
}

struct NormaliseCase {
  const char* typed;
  const char* normalised;  // what the dispatch table sees
  const char* as_typed;    // state.TypedLine
};

// The command word ends as COMMAND.COM ends it; a built-in's glued switch or path
// gets its blank in both forms of the line, and every other line stays as it was.
TEST_F(CommandLoopTest, GluedBuiltInWordsAreSplitInBothFormsOfTheLine) {
  const std::string full = "DIR/" + std::string(251, 'X');
  const NormaliseCase cases[] = {
      {"DIR/W", "DIR /W", "DIR /W"},
      {"dir/b", "DIR /B", "dir /b"},
      {"DIR..", "DIR ..", "DIR .."},
      {"dir.", "DIR .", "dir ."},
      {"Dir..\\Sub", "DIR ..\\SUB", "Dir ..\\Sub"},
      {"DIR\\SUB", "DIR \\SUB", "DIR \\SUB"},
      {"type\\Readme.txt", "TYPE \\README.TXT", "type \\Readme.txt"},
      {"MD\\X", "MD \\X", "MD \\X"},
      {"DELTREE\\X", "DELTREE \\X", "DELTREE \\X"},
      {"del\\x.txt", "DEL \\X.TXT", "del \\x.txt"},
      {"DEL+X", "DEL +X", "DEL +X"},
      {"ex\\Bin\\Run.sh Arg", "EX \\BIN\\RUN.SH ARG", "ex \\Bin\\Run.sh Arg"},
      // Lines that work today, or are refused today for a word no built-in has.
      {"  ex Sh s.sh ", "EX SH S.SH", "ex Sh s.sh"},
      {"MD  New", "MD  NEW", "MD  New"},
      {"dir /w", "DIR /W", "dir /w"},
      {"cd..", "CD..", "cd.."},
      {"cd\\sub", "CD\\SUB", "cd\\sub"},
      {"cdx", "CDX", "cdx"},
      {"C:\\Doors", "C:\\DOORS", "C:\\Doors"},
      {"DIR.TXT", "DIR.TXT", "DIR.TXT"},
      {"DIRX", "DIRX", "DIRX"},
      {"DELX", "DELX", "DELX"},
      {"EXIT/", "EXIT/", "EXIT/"},
      {"ver/r", "VER/R", "ver/r"},
      {"dir", "DIR", "dir"},
      {"", "", ""},
      // A full line has no room for the blank: it stays, and is refused as today.
      {full.c_str(), full.c_str(), full.c_str()},
  };
  for (const NormaliseCase& c : cases) {
    shell::state.TypedLine = "stale";
    const common::Text normalised = shell::NormaliseLine(c.typed);
    EXPECT_EQ(normalised, c.normalised) << "typed: [" << c.typed << "]";
    EXPECT_EQ(shell::state.TypedLine, c.as_typed) << "typed: [" << c.typed << "]";
  }
}

// EX's program line reaches the program as typed: the command loop keeps the line
// in its typed case while EX runs.
TEST_F(CommandLoopTest, TheTypedLineIsKeptWhileItsCommandRuns) {
  UseFakeChild();
  std::string seen;
  FakeChild::act = [&seen] { seen = shell::state.TypedLine.Str(); };
  keys.Type("  ex Sh s.sh\rexit\r");
  shell::CommandLoop();
  ASSERT_EQ(FakeChild::runs.size(), 1u);
  EXPECT_EQ(seen, "ex Sh s.sh");
}

TEST_F(CommandLoopTest, ExitInAnyCaseWithBlanksEndsTheLoop) {
  for (const char* typed : {"exit", "  ExIt  ", "EXIT"}) {
    fossil.output.clear();
    keys.Type(std::string(typed) + "\r");
    shell::CommandLoop();
    EXPECT_EQ(fossil.output, std::string("C:\\>") + typed + "\r\n") << typed;
    EXPECT_TRUE(keys.keys.empty());
  }
}

TEST_F(CommandLoopTest, VerShowsTheBanner) {
  keys.Type("ver\rexit\r");
  shell::CommandLoop();
  EXPECT_NE(fossil.output.find("ver\r\n\r\n\r\nVorlask v1.0\r\n"), std::string::npos) << fossil.output;
}

TEST_F(CommandLoopTest, ClsClearsTheCallersScreenAndTheLocalWindow) {
  // An ANSI caller gets erase-screen and home, a plain one a form feed; locally the
  // window is cleared and the status line on row 25 stays.
  const struct {
    bool ansi;
    const char* sent;
  } cases[] = {{true, "\x1b[2J\x1b[H"}, {false, "\f"}};
  for (const auto& c : cases) {
    if (c.ansi) {
      StartRemoteAnsiSession();
    } else {
      StartRemotePlainSession();
    }
    screen.GotoXY(1, 10);
    screen.Write("old text");
    screen.VideoMemory()[24 * 160] = 'S';
    fossil.output.clear();
    EXPECT_FALSE(shell::DispatchCommand("CLS"));
    EXPECT_EQ(fossil.output, c.sent);
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(ScreenRow(row), "") << row;
    EXPECT_EQ(screen.CharAt(1, 25), 'S');
    EXPECT_EQ(screen.WhereX(), 1);
    EXPECT_EQ(screen.WhereY(), 1);
  }
}

TEST_F(CommandLoopTest, HistoryKeepsTheLineAsTyped) {
  keys.Type("  dir  \r");
  keys.Press(0x48);  // Up: the same line again
  keys.Type("\rexit\r");
  shell::CommandLoop();
  const auto& h = shell::state.CommandHistory;
  EXPECT_EQ(h[15], "exit");
  EXPECT_EQ(h[14], "  dir  ");
  EXPECT_EQ(h[13], "  dir  ");
  EXPECT_EQ(ReadHostFile(words), "/c DIR\n/c DIR\n");
}

TEST_F(CommandLoopTest, PromptShowsTheCurrentDirectoryInColourSeven) {
  StartRemoteAnsiSession();
  door::session.CurrentForeground = 14;
  ASSERT_EQ(platform::dos::ChangeDirectory("C:\\DOORS"), platform::dos::kOk);
  fossil.output.clear();
  shell::ShowPrompt();
  EXPECT_EQ(fossil.output, "\x1b[0;37mC:\\DOORS>");
}

// A UTF-8 directory name showed as two CP437 characters for each accented letter;
// the prompt shows its CP437 character, and the name typed in CP437 reaches it.
TEST_F(CommandLoopTest, PromptShowsAUtf8DirectoryInCp437) {
  fs::create_directory(OnC("caf\xc3\xa9"));
  ASSERT_EQ(platform::dos::ChangeDirectory("C:\\CAF\x82"), platform::dos::kOk);
  fossil.output.clear();
  shell::ShowPrompt();
  EXPECT_EQ(fossil.output, "C:\\CAF\x82>");
}

}  // namespace
}  // namespace shell_testing

namespace shell_testing {
namespace {

class ShellMainTest : public ShellFixture {};

TEST_F(ShellMainTest, StartsTheSessionShowsTheBannerAndEndsWithZeroOnExit) {
  WriteHostFile(OnC("vorlask.cfg"), "Test BBS\r\nJohn Sysop\r\nLOCAL\r\n38400\r\n");
  keys.Type("\r");        // the local log-on's name prompt
  keys.Type("exit\r");
  EXPECT_EQ(ExitCodeOf([] { shell::ShellMain(); }), 0);
  EXPECT_EQ(door::session.ConfigFileName, "vorlask.cfg");
  EXPECT_EQ(door::session.StatusForeground, 15);
  EXPECT_EQ(door::session.StatusBackground, 4);
  EXPECT_TRUE(door::session.StatusLineEnabled);
  bool banner = false, prompt = false;
  for (int row = 1; row <= 24; ++row) {
    banner = banner || ScreenRow(row) == "Vorlask v1.0";
    prompt = prompt || ScreenRow(row) == "C:\\>exit";
  }
  EXPECT_TRUE(banner);
  EXPECT_TRUE(prompt);
  // The end blanks the status line, so the sysop's terminal is left on a blank row.
  EXPECT_EQ(ScreenRow(25), "");
  EXPECT_EQ(screen.AttrAt(1, 25), 0x07);
}

}  // namespace
}  // namespace shell_testing
