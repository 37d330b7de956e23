// DIR's argument check: every DIR form the door passes on (paths, wildcards,
// switches in any order and case) is allowed; a line holding one of the
// interpreter's pipe or redirection characters is refused with a DOS message and
// runs nothing.
#include <gtest/gtest.h>

#include <string>

#include "shell/command_handlers.h"
#include "shell/dir_arguments.h"
#include "shell/shell.h"
#include "tests/shell/shell_fixture.h"

namespace shell_testing {
namespace {

struct ArgumentCase {
  const char* line;  // as the command loop hands it on: upper case, trimmed
  bool allowed;
};

TEST(DirArguments, RealFormsPassAndInterpreterOperatorsAreRefused) {
  const ArgumentCase cases[] = {
      {"DIR", true},
      {"DIR /W", true},
      {"DIR /B /S /A /O /P", true},
      {"DIR /P/O:N/A:-D/W", true},
      {"DIR /o:-s /a:hs", true},
      {"DIR C:\\DOORS\\*.* /P", true},
      {"DIR ..\\NODE1\\*.SYS", true},
      {"DIR D:", true},
      {"DIR A?C.T*", true},
      {"DIR \"MY FILE\"", true},
      {"DIR %PATH%", true},  // the interpreter expands no variables
      {"DIR 100%.TXT", true},
      {"DIR NAME,OTHER;THIRD=X+Y", true},
      {"DIR | TYPE C:\\NODE3\\DOOR.SYS", false},
      {"DIR | SET", false},
      {"DIR | DEL *.*", false},
      {"DIR > X", false},
      {"DIR >> X", false},
      {"DIR < X", false},
      {"DIR /W|MORE", false},
      {"DIR C:\\>NUL", false},
      {"DIR <", false},
      {"DIR |", false},
  };
  for (const ArgumentCase& c : cases) {
    EXPECT_EQ(shell::DirArgumentsAllowed(common::Text(c.line)), c.allowed) << c.line;
  }
}

class DirRefusal : public ShellFixture {};

TEST_F(DirRefusal, ARefusedLineRunsNothingAndTheSessionGoesOn) {
  const fs::path ran = scratch / "ran";
  SetComspec(WriteScript("fakecmd", "echo \"$*\" >> " + ran.string() + "\n").string());
  StartRemotePlainSession();
  keys.Type("dir | set\rdir /w\rexit\r");
  shell::CommandLoop();
  EXPECT_EQ(fossil.output.find("Parameter format not correct\r\n\r\n"), std::string("C:\\>dir | set\r\n").size())
      << fossil.output;
  // Only the real DIR reached the interpreter.
  EXPECT_EQ(ReadHostFile(ran), "/c DIR /W\n");
}

}  // namespace
}  // namespace shell_testing
