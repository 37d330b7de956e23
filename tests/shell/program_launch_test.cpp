// EX and RunExternal. Relayed (the default): the command line the interpreter gets,
// its output on both sides with the prompt below it, the keys that reach it, the
// session's ends that end it, and the port kept. Handed over (a test's runner or
// VORLASK_EX=handover): the screen put back exactly and the port released only in a
// remote session. Both: a tail that would be cut runs nothing, EX off, the
// unconfined notice, and a program that cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "door/session/door_session.h"
#include "platform/dos/program_rules.h"
#include "shell/command_handlers.h"
#include "shell/shell.h"
#include "tests/shell/shell_fixture.h"

namespace shell_testing {
namespace {

constexpr std::uint8_t kFossilInitialise = 0x04;
constexpr std::uint8_t kFossilSetRate = 0x00;
constexpr std::uint8_t kFossilRelease = 0x05;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kScanUp = 0x48;

// The program rules as the settings give them, and back to the defaults after.
class ProgramRulesSet {
 public:
  ProgramRulesSet(const char* ex, const char* jail) {
    std::string error;
    EXPECT_TRUE(platform::SetUpProgramRules(ex, jail, "", 0, error)) << error;
  }
  // The rules outlive this object, so without the reset they would carry over into later tests in
  // the same process.
  ~ProgramRulesSet() {
    std::string error;
    platform::SetUpProgramRules("", "off", "", 0, error);
  }
};

class ProgramLaunchTest : public ShellFixture {
 protected:
  ProgramLaunchTest() {
    words = scratch / "words";
    // The interpreter notes its command line and says it ran.
    SetComspec(WriteScript("fakecmd", "echo \"$*\" >> " + words.string() + "\necho \"ran $*\"\n").string());
  }
  std::string Ran() const { return fs::exists(words) ? ReadHostFile(words) : ""; }
  // The interpreter is a script with this body.
  void UseInterpreter(const std::string& body) const { SetComspec(WriteScript("interp", body).string()); }
  // A screen with something in every cell, an odd attribute and cursor.
  void PaintScreen() {
    std::uint8_t* video = screen.VideoMemory();
    for (int i = 0; i < platform::TextScreen::kVideoBytes; ++i) video[i] = static_cast<std::uint8_t>(i * 7 + 3);
    screen.SetTextAttr(0x1E);
    screen.GotoXY(17, 9);
  }
  // The local row right above the one that shows text.
  std::string RowAbove(const std::string& text) const {
    for (int row = 2; row <= platform::TextScreen::kRows; ++row) {
      if (ScreenRow(row) == text) return ScreenRow(row - 1);
    }
    return "<" + text + " not shown>";
  }
  fs::path words;
};

// The interpreter gets "/c " and the argument as typed; what it writes reaches
// the caller and the local screen, and the next prompt starts a line below it
// whether or not the program ended its last line, without an empty line between.
TEST_F(ProgramLaunchTest, ExRunsTheArgumentAndThePromptComesBelowItsOutput) {
  struct {
    const char* body;
    const char* typed;
    const char* output;     // what the caller gets between the line and the prompt
    const char* row_above;  // the local row above the next prompt
  } cases[] = {
      {"echo \"ran $*\"\n", "ex edit notes.txt", "ran /c edit notes.txt\r\n", "ran /c edit notes.txt"},
      {"echo \"ran $*\"\n", "ex Sh s.sh", "ran /c Sh s.sh\r\n", "ran /c Sh s.sh"},
      {"printf 'no line end'\n", "ex x", "no line end\r\n", "no line end"},
      {"true\n", "ex  set", "", "C:\\>ex  set"},
  };
  StartRemotePlainSession();
  for (const auto& c : cases) {
    UseInterpreter(c.body);
    screen.ClearWindow();
    fossil.output.clear();
    keys.Type(std::string(c.typed) + "\r");
    keys.AnswerPrompt("C:\\>", "exit\r");
    shell::CommandLoop();
    EXPECT_EQ(fossil.output, std::string("C:\\>") + c.typed + "\r\n" + c.output + "C:\\>exit\r\n") << c.typed;
    EXPECT_EQ(RowAbove("C:\\>exit"), c.row_above) << c.typed;
    EXPECT_FALSE(ProcessesLeft()) << c.typed;
  }
}

// Output far larger than the terminal holds arrives whole and in order, its last
// line too, which the program writes just before it ends.
TEST_F(ProgramLaunchTest, ALongOutputArrivesWhole) {
  UseInterpreter("i=1\nwhile [ $i -le 3000 ]; do echo \"row $i\"; i=$((i+1)); done\n");
  StartRemotePlainSession();
  shell::ExecuteCommand("EX ROWS");
  std::string expected;
  for (int i = 1; i <= 3000; ++i) expected += "row " + std::to_string(i) + "\r\n";
  EXPECT_EQ(fossil.output, expected);
  EXPECT_EQ(RowAbove(""), "row 3000");
}

// Keys from both sides reach the program as a terminal's: Backspace as the erase
// character (the terminal's line editing takes the letter back), the PC's cursor
// keys as their xterm sequences, Enter as the end of the line.
TEST_F(ProgramLaunchTest, KeysFromBothSidesReachTheProgram) {
  const fs::path got = scratch / "got";
  UseInterpreter("read line\nprintf '%s' \"$line\" > " + got.string() + "\n");
  StartRemotePlainSession();
  keys.Type("ab");
  keys.keys.push_back(kBackspace);
  keys.Press(kScanUp);
  fossil.Type("c\x1b[B\r");  // the caller's Down arrow
  shell::ExecuteCommand("EX READ");
  EXPECT_EQ(ReadHostFile(got), "a\x1b[Ac\x1b[B");
}

// The caller's hang-up and the inactivity limit end the session while the program
// runs, and the program with it, at once. One end a test: the end's clean-up runs
// once in a process.
class ExSessionEndTest : public ProgramLaunchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExSessionEndTest, EndsTheProgram) {
  const bool hang_up = GetParam();
  UseInterpreter("echo started\nsleep 30\n");
  keys.program_grace = std::chrono::milliseconds(100);
  StartRemotePlainSession();
  fossil.carrier = !hang_up;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ExitCodeOf([] { shell::ExecuteCommand("EX WAIT"); }), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_FALSE(ProcessesLeft());
  if (!hang_up) {
    EXPECT_NE(fossil.output.find("No activity"), std::string::npos) << fossil.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, ExSessionEndTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param_info) {
                           return std::string(param_info.param ? "HangUp" : "Inactivity");
                         });

// A relayed program keeps the port: no release in a remote session, and no FOSSIL
// call at all in a local one.
TEST_F(ProgramLaunchTest, ARelayedProgramNeverReleasesThePort) {
  for (bool remote : {false, true}) {
    if (remote) {
      StartRemoteAnsiSession();
    } else {
      StartLocalAnsiSession();
    }
    fossil.ClearCalls();
    fossil.output.clear();
    shell::ExecuteCommand("EX CLS");
    EXPECT_EQ(RowAbove(""), "ran /c CLS") << remote;
    EXPECT_EQ(fossil.CountCalls(kFossilRelease), 0) << remote;
    EXPECT_EQ(fossil.CountCalls(kFossilInitialise), 0) << remote;
    if (remote) {
      EXPECT_NE(fossil.output.find("ran /c CLS\r\n"), std::string::npos);
    } else {
      EXPECT_TRUE(fossil.calls.empty());
    }
  }
}

TEST_F(ProgramLaunchTest, ACommandTailOfMoreThan126CharactersRunsNothing) {
  struct {
    std::string line;
    bool runs;
  } cases[] = {
      {"EX " + std::string(123, 'A'), true},  // "/c " + 123 = 126
      {"EX " + std::string(124, 'A'), false},
      {"DIR " + std::string(119, 'W'), true},  // "/c DIR " + 119 = 126
      {"DIR " + std::string(120, 'W'), false},
  };
  StartRemotePlainSession();
  for (const auto& c : cases) {
    fs::remove(words);
    fossil.output.clear();
    shell::DispatchCommand(common::Text(c.line));
    const std::string tail = c.line.starts_with("EX ") ? c.line.substr(3) : c.line;
    EXPECT_EQ(Ran(), c.runs ? "/c " + tail + "\n" : "") << c.line;
    EXPECT_EQ(fossil.output == "Command line too long\r\n\r\n", !c.runs) << fossil.output;
  }
}

TEST_F(ProgramLaunchTest, WithExOffExRunsNothingAndDirStillRuns) {
  const ProgramRulesSet rules("off", "off");
  StartRemotePlainSession();
  shell::ExecuteCommand("EX EDIT NOTES.TXT");
  EXPECT_EQ(Ran(), "");
  EXPECT_EQ(fossil.output, "Access denied\r\n\r\n");
  shell::DirCommand("DIR /W");
  EXPECT_EQ(Ran(), "/c DIR /W\n");
}

// Where the kernel cannot confine, the sysop is told once, whichever command runs
// the first program, and the caller never.
TEST_F(ProgramLaunchTest, UnconfinedProgramsAreToldOnceOnTheLocalScreenOnly) {
  const ProgramRulesSet rules("on", "on");  // as on a kernel without Landlock
  StartRemotePlainSession();
  shell::DirCommand("DIR");
  EXPECT_EQ(RowsShowing("programs run unconfined"), 1) << "DIR's interpreter is the first program";
  shell::ExecuteCommand("EX CLS");
  shell::DirCommand("DIR");
  EXPECT_EQ(RowsShowing("programs run unconfined"), 1);
  EXPECT_EQ(Ran(), "/c DIR\n/c CLS\n/c DIR\n") << "the programs still run";
  EXPECT_EQ(fossil.output.find("unconfined"), std::string::npos) << fossil.output;
}

// A relayed program that cannot start gets the DOS message (the sysop the reason);
// a handed-over one shows nothing, the screen put back.
TEST_F(ProgramLaunchTest, AProgramThatCannotStartIsReported) {
  const fs::path not_runnable = scratch / "plain";
  WriteHostFile(not_runnable, "echo never\n");
  fs::permissions(not_runnable, fs::perms::owner_read | fs::perms::owner_write);
  struct {
    std::string comspec;
    const char* message;
  } cases[] = {
      {"", "Bad command or filename\r\n\r\n"},
      {"/nowhere/at/all", "Bad command or filename\r\n\r\n"},
      {not_runnable.string(), "Access denied\r\n\r\n"},
  };
  StartRemotePlainSession();
  for (const auto& c : cases) {
    SetComspec(c.comspec);
    screen.ClearWindow();
    fossil.output.clear();
    shell::ExecuteCommand("EX DIR");
    EXPECT_EQ(fossil.output, c.message) << c.comspec;
    EXPECT_EQ(RowsShowing("EX: cannot start " + c.comspec + ": DOS error"), 1) << c.comspec;
  }
  const ProgramRulesSet handover("handover", "off");
  PaintScreen();
  for (const auto& c : cases) {
    SetComspec(c.comspec);
    fossil.output.clear();
    shell::ExecuteCommand("EX DIR");
    EXPECT_EQ(fossil.output, "") << c.comspec;
    EXPECT_EQ(screen.TextAttr(), 0x1E);
    EXPECT_EQ(screen.WhereX(), 17);
  }
}

TEST_F(ProgramLaunchTest, AHandedOverChildThatClearsTheScreenFindsItPutBackExactly) {
  UseFakeChild();
  SetComspec("C:\\COMMAND.COM");
  FakeChild::act = [this] {
    screen.SetTextAttr(0x07);
    screen.ClearWindow();
    screen.Write("child output");
  };
  for (bool remote : {false, true}) {
    if (remote) {
      StartRemoteAnsiSession();
    } else {
      StartLocalAnsiSession();
    }
    PaintScreen();
    std::uint8_t before[platform::TextScreen::kVideoBytes];
    std::memcpy(before, screen.VideoMemory(), sizeof before);
    fossil.output.clear();
    FakeChild::runs.clear();
    shell::ExecuteCommand("EX CLS");
    ASSERT_EQ(FakeChild::runs.size(), 1u);
    EXPECT_EQ(FakeChild::runs[0].path, "C:\\COMMAND.COM");
    EXPECT_EQ(FakeChild::runs[0].tail, "/c CLS");
    EXPECT_EQ(std::memcmp(before, screen.VideoMemory(), sizeof before), 0) << remote;
    EXPECT_EQ(screen.TextAttr(), 0x1E);
    EXPECT_EQ(screen.WhereX(), 17);
    EXPECT_EQ(screen.WhereY(), 9);
    EXPECT_EQ(fossil.output, "") << "nothing goes to the caller";
  }
}

TEST_F(ProgramLaunchTest, ThePortIsReleasedForAHandedOverChildOnlyInARemoteSession) {
  UseFakeChild();
  bool released_in_child = false;
  std::size_t calls_before_child = 0;
  FakeChild::act = [&] {
    released_in_child = fossil.released;
    calls_before_child = fossil.calls.size();
  };
  StartLocalAnsiSession();
  fossil.ClearCalls();
  shell::ExecuteCommand("EX CLS");
  EXPECT_TRUE(fossil.calls.empty());
  EXPECT_FALSE(released_in_child);

  StartRemoteAnsiSession();
  fossil.ClearCalls();
  shell::ExecuteCommand("EX CLS");
  std::vector<std::uint8_t> functions;
  for (const auto& call : fossil.calls) functions.push_back(call.function);
  const std::vector<std::uint8_t> expected = {kFossilRelease, kFossilInitialise, kFossilSetRate};
  EXPECT_EQ(functions, expected);
  EXPECT_EQ(calls_before_child, 1u);
  EXPECT_TRUE(released_in_child);
  EXPECT_FALSE(fossil.released);
}

// VORLASK_EX=handover runs the real program the old way: the port released around
// it, its output not relayed, the screen put back.
TEST_F(ProgramLaunchTest, HandoverRunsTheProgramWithThePortReleased) {
  const ProgramRulesSet handover("handover", "off");
  StartRemoteAnsiSession();
  PaintScreen();
  std::uint8_t before[platform::TextScreen::kVideoBytes];
  std::memcpy(before, screen.VideoMemory(), sizeof before);
  fossil.ClearCalls();
  fossil.output.clear();
  shell::ExecuteCommand("EX CLS");
  EXPECT_EQ(Ran(), "/c CLS\n");
  EXPECT_EQ(fossil.output, "");
  EXPECT_EQ(std::memcmp(before, screen.VideoMemory(), sizeof before), 0);
  std::vector<std::uint8_t> functions;
  for (const auto& call : fossil.calls) functions.push_back(call.function);
  const std::vector<std::uint8_t> expected = {kFossilRelease, kFossilInitialise, kFossilSetRate};
  EXPECT_EQ(functions, expected);
}

}  // namespace
}  // namespace shell_testing
