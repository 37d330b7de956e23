// EX and RunExternal: the command line the interpreter gets, the screen put back
// exactly, the FOSSIL port released only in a remote session, and the refusal of a
// command line that would be cut.
#include <gtest/gtest.h>

#include <cstring>

#include "door/session/door_session.h"
#include "platform/program_rules.h"
#include "shell/command_handlers.h"
#include "shell/shell.h"
#include "tests/shell/shell_fixture.h"

namespace shell_testing {
namespace {

constexpr std::uint8_t kFossilInitialise = 0x04;
constexpr std::uint8_t kFossilSetRate = 0x00;
constexpr std::uint8_t kFossilRelease = 0x05;

class ProgramLaunchTest : public ShellFixture {
 protected:
  ProgramLaunchTest() {
    words = scratch / "words";
    // The interpreter notes its command line and clears the terminal it was given.
    SetComspec(WriteScript("fakecmd", "echo \"$*\" >> " + words.string() + "\nprintf '\\033[2J'\n").string());
  }
  // The script appends and creates the file on its first run, so an empty result means that
  // nothing was launched since the file was last removed.
  std::string Ran() const { return fs::exists(words) ? ReadHostFile(words) : ""; }
  // A screen with something in every cell, an odd attribute and cursor.
  void PaintScreen() {
    std::uint8_t* video = screen.VideoMemory();
    // The multiplier is odd, so the byte values repeat only after 256 bytes: a restore shifted by
    // a cell or a row would not match.
    for (int i = 0; i < platform::TextScreen::kVideoBytes; ++i) video[i] = static_cast<std::uint8_t>(i * 7 + 3);
    screen.SetTextAttr(0x1E);
    screen.GotoXY(17, 9);
  }
  fs::path words;
};

TEST_F(ProgramLaunchTest, ExPassesTheUpperCasedArgumentAfterSlashC) {
  StartRemotePlainSession();
  // The second line ends CommandLoop; without it the loop would go on waiting for keys.
  keys.Type("ex edit notes.txt\rexit\r");
  shell::CommandLoop();
  EXPECT_EQ(Ran(), "/c EDIT NOTES.TXT\n");
  EXPECT_EQ(fossil.output, "C:\\>ex edit notes.txt\r\nC:\\>exit\r\n");
}

TEST_F(ProgramLaunchTest, CommandTailsOfMoreThan126CharactersRunNothing) {
  StartRemotePlainSession();
  const std::string fits(123, 'A');  // "/c " + 123 = 126
  shell::ExecuteCommand(common::Text("EX " + fits));
  EXPECT_EQ(Ran(), "/c " + fits + "\n");
  EXPECT_EQ(fossil.output, "");

  // Ran would otherwise still return the line of the launch that fitted.
  fs::remove(words);
  shell::ExecuteCommand(common::Text("EX " + fits + "B"));
  EXPECT_EQ(Ran(), "");
  EXPECT_EQ(fossil.output, "Command line too long\r\n\r\n");

  // DIR: "/c " + line + " > vorlask.tmp" must fit as well; 109 characters do.
  fossil.output.clear();
  // "DIR " and 106 letters make 110 characters; with 3 for "/c " and 14 for " > vorlask.tmp" the
  // tail is 127, one too many. With 105 letters it is exactly 126.
  shell::DirCommand(common::Text("DIR " + std::string(106, 'W')));
  EXPECT_EQ(Ran(), "");
  EXPECT_EQ(fossil.output, "Command line too long\r\n\r\n");
  shell::DirCommand(common::Text("DIR " + std::string(105, 'W')));
  EXPECT_EQ(Ran(), "/c DIR " + std::string(105, 'W') + " > vorlask.tmp\n");
}

TEST_F(ProgramLaunchTest, AChildThatClearsTheScreenFindsItPutBackExactly) {
  UseFakeChild();
  SetComspec("C:\\COMMAND.COM");
  // The child changes attribute, cells and cursor, so a launch that restores only some of them
  // fails below.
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
    // Runs add up over both rounds, and the count of one below is for this round alone.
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

TEST_F(ProgramLaunchTest, ThePortIsReleasedForTheChildOnlyInARemoteSession) {
  UseFakeChild();
  bool released_in_child = false;
  std::size_t calls_before_child = 0;
  // Sampled while the child runs, since the port is taken back before ExecuteCommand returns and
  // the released flag alone would then show nothing.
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
  // Only the release came before the child; initialising and setting the rate therefore followed
  // it.
  EXPECT_EQ(calls_before_child, 1u);
  EXPECT_TRUE(released_in_child);
  EXPECT_FALSE(fossil.released);
}

TEST_F(ProgramLaunchTest, AProgramThatCannotStartShowsNothing) {
  StartRemotePlainSession();
  PaintScreen();
  // An empty COMSPEC and a path that does not exist fail alike. The screen is painted once, so the
  // second round also relies on the first having left the attribute and cursor alone.
  for (const char* comspec : {"", "/nowhere/at/all"}) {
    SetComspec(comspec);
    fossil.output.clear();
    shell::ExecuteCommand("EX DIR");
    EXPECT_EQ(fossil.output, "") << comspec;
    EXPECT_EQ(screen.TextAttr(), 0x1E);
    EXPECT_EQ(screen.WhereX(), 17);
  }
}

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

TEST_F(ProgramLaunchTest, WithExOffExRunsNothingAndDirStillRuns) {
  const ProgramRulesSet rules("off", "off");
  StartRemotePlainSession();
  shell::ExecuteCommand("EX EDIT NOTES.TXT");
  EXPECT_EQ(Ran(), "");
  EXPECT_EQ(fossil.output, "Access denied\r\n\r\n");
  // DIR starts the same interpreter, yet the EX setting does not stop it.
  shell::DirCommand("DIR /W");
  EXPECT_EQ(Ran(), "/c DIR /W > vorlask.tmp\n");
}

TEST_F(ProgramLaunchTest, UnconfinedProgramsAreToldOnceOnTheLocalScreenOnly) {
  const ProgramRulesSet rules("on", "on");  // as on a kernel without Landlock
  UseFakeChild();
  StartRemotePlainSession();
  shell::ExecuteCommand("EX CLS");
  shell::DirCommand("DIR");
  shell::ExecuteCommand("EX CLS");
  // Counted after EX, DIR and EX again: the notice is shared by both commands, and it must survive
  // the screen being put back after a child.
  int shown = 0;
  for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
    if (ScreenRow(row).find("programs run unconfined") != std::string::npos) ++shown;
  }
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(FakeChild::runs.size(), 3u) << "the programs still run";
  EXPECT_EQ(fossil.output.find("unconfined"), std::string::npos) << fossil.output;
}

}  // namespace
}  // namespace shell_testing
