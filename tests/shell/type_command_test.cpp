// TYPE on a temporary drive C: the file through the paged display, its name found
// through the drive map, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "door/session/door_session.h"
#include "platform/dos/dos.h"
#include "shell/shell.h"
#include "tests/shell/shell_fixture.h"

namespace shell_testing {
namespace {

// Each test gets the same small tree in C:\DOORS and a remote caller without ANSI, so expected
// text can be compared without escape sequences in between.
class TypeCommandTest : public ShellFixture {
 protected:
  TypeCommandTest() {
    fs::create_directories(OnC("doors/empty"));
    WriteHostFile(OnC("doors/ReadMe.txt"), "hello\r\nworld\r\n");
    WriteHostFile(OnC("doors/a long file name.text"), "the long one\r\n");
    // The hex escape stops at the h because that is no hex digit; a letter from a to f there would
    // become part of it.
    WriteHostFile(OnC("doors/stop.txt"), "shown\x1ahidden\r\n");
    std::string thirty;
    for (int i = 1; i <= 30; ++i) thirty += "line " + std::to_string(i) + "\r\n";
    WriteHostFile(OnC("doors/thirty.txt"), thirty);
    // The scratch folder belongs to no drive, so the link made below is a path that starts inside
    // C and ends outside it. The refusal test expects such a file to be denied, not merely
    // reported missing.
    fs::create_directory(scratch / "outside");
    WriteHostFile(scratch / "outside" / "secret.txt", "not for callers\r\n");
    fs::create_directory_symlink(scratch / "outside", OnC("doors/out"));
    StartRemotePlainSession();
    // Relative names in the tests start from here, which is also why TYPE .. names the root of C.
    EXPECT_EQ(platform::dos::ChangeDirectory("C:\\DOORS"), platform::dos::kOk);
  }
  // Runs one normalised line and returns what the caller got.
  std::string Run(const std::string& line) {
    // Drops what earlier commands sent, so the result holds this line's output alone and several
    // runs can share one session.
    fossil.output.clear();
    EXPECT_FALSE(shell::DispatchCommand(common::Text(line)));
    return fossil.output;
  }
};

TEST_F(TypeCommandTest, RefusalsUseTheShellsMessages) {
  const struct {
    const char* line;
    const char* caller;
  } cases[] = {
      {"TYPE", "Required parameter missing\r\n\r\n"},
      {"TYPE MISSING.TXT", "File not found\r\n\r\n"},
      {"TYPE NOWHERE\\README.TXT", "File not found\r\n\r\n"},
      {"TYPE *.TXT", "File not found\r\n\r\n"},
      {"TYPE EMPTY", "Access denied\r\n\r\n"},
      {"TYPE ..", "Access denied\r\n\r\n"},
      {"TYPE OUT\\SECRET.TXT", "Access denied\r\n\r\n"},
      {"TYPE Q:README.TXT", "Invalid drive specification\r\n\r\n"},
      {"TYPE README.TXT THIRTY.TXT", "Too many parameters\r\n\r\n"},
      {"TYPEREADME.TXT", "Bad command or filename\r\n\r\n"},
  };
  // The whole output is compared, so a refusal that also showed part of a file would fail.
  for (const auto& c : cases) EXPECT_EQ(Run(c.line), c.caller) << c.line;
}

TEST_F(TypeCommandTest, ShowsTheFileWhateverTheCaseOfItsHostName) {
  const std::string out = Run("TYPE README.TXT");
  EXPECT_NE(out.find("hello\r\nworld\r\n"), std::string::npos) << out;
  // The prompt comes after an empty line, as after DIR.
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  EXPECT_NE(Run("TYPE C:\\DOORS\\README.TXT").find("hello"), std::string::npos);
  EXPECT_NE(Run("TYPE ..\\DOORS\\README.TXT").find("hello"), std::string::npos);
}

TEST_F(TypeCommandTest, ALongNameIsFoundByItsShortAlias) {
  platform::dos::FindData found;
  // The pattern has a three-letter extension, as a short alias has, while the host name ends in
  // four letters.
  ASSERT_EQ(platform::dos::FindFirst("A*.TEX", 0, found), platform::dos::kOk);
  // Makes sure the search gave an alias; with the long name the check below would prove nothing
  // about aliases.
  ASSERT_NE(found.name, "A LONG FILE NAME.TEXT");
  EXPECT_NE(Run("TYPE " + found.name.Str()).find("the long one"), std::string::npos) << found.name.Str();
}

TEST_F(TypeCommandTest, CtrlZEndsTheFile) {
  const std::string out = Run("TYPE STOP.TXT");
  EXPECT_NE(out.find("shown"), std::string::npos);
  EXPECT_EQ(out.find("hidden"), std::string::npos);
}

TEST_F(TypeCommandTest, PagesEveryTwentyThreeLines) {
  keys.AnswerPrompt("Press enter to continue...", "\r");
  // Thirty lines need one prompt: 23 before it and 7 after. A second prompt would find no answer
  // queued, and the clock would run past the inactivity limit.
  const std::string out = Run("TYPE THIRTY.TXT");
  EXPECT_TRUE(keys.AllAnswered());
  const std::size_t prompt = out.find("Press enter to continue...");
  ASSERT_NE(prompt, std::string::npos);
  EXPECT_NE(out.rfind("line 23", prompt), std::string::npos);
  EXPECT_NE(out.find("line 24", prompt), std::string::npos);
  EXPECT_EQ(out.find("line 24"), out.find("line 24", prompt));
  EXPECT_NE(out.find("line 30\r\n"), std::string::npos);

  // N at the prompt ends the display there.
  keys.AnswerPrompt("Press enter to continue...", "n");
  const std::string stopped = Run("TYPE THIRTY.TXT");
  EXPECT_NE(stopped.find("line 23"), std::string::npos);
  EXPECT_EQ(stopped.find("line 24"), std::string::npos);
}

}  // namespace
}  // namespace shell_testing
