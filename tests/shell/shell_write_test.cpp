// ShellWrite's tilde markup: what reaches the caller, byte for byte, with ANSI on.
#include <gtest/gtest.h>

#include "door/session/door_session.h"
#include "shell/shell.h"
#include "tests/shell/shell_fixture.h"

namespace shell_testing {
namespace {

class ShellWriteTest : public ShellFixture {};

struct MarkupCase {
  const char* name;
  std::string text;
  std::string caller;  // bytes the caller receives
};

TEST_F(ShellWriteTest, CodesAndTheCharactersTheySwallow) {
  const std::string fg7 = "\x1b[0;37m";
  const std::string fg12 = "\x1b[1;31m";
  const MarkupCase cases[] = {
      {"colour, text and line end", "~07Hi~CR", fg7 + "Hi\r\n"},
      {"line end in lower case", "~cr", "\r\n"},
      {"tilde at the end", "A~", "A~"},
      {"tilde with one character after it", "A~C", "A~"},
      {"not two digits: tilde, both swallowed", "~1>", "~"},
      {"two letters other than CR", "~XYz", "~z"},
      {"a tilde always starts a code", "~~07x", "~" + fg7 + "x"},
      {"a code right after a swallowed character", "a~0~12b", "a~" + fg12 + "b"},
      {"plain text", "Bad command", "Bad command"},
  };
  for (const MarkupCase& c : cases) {
    StartRemoteAnsiSession();
    fossil.output.clear();
    shell::ShellWrite(common::Text(c.text));
    EXPECT_EQ(fossil.output, c.caller) << c.name;
  }
}

TEST_F(ShellWriteTest, ColourCodeSetsTheForegroundOnBothSides) {
  StartRemoteAnsiSession();
  shell::ShellWrite("~12X");
  EXPECT_EQ(door::session.CurrentForeground, 12);
  EXPECT_EQ(screen.TextAttr() & 0x0F, 12);
  EXPECT_EQ(screen.AttrAt(1, 1) & 0x0F, 12);
}

TEST_F(ShellWriteTest, ControlTwoWithDigitsMovesToAColumnOfTheCurrentRow) {
  StartRemoteAnsiSession();
  screen.GotoXY(1, 5);
  shell::ShellWrite(common::Text(std::string("\x02") + "10X"));
  // The caller is given no row (the local row need not be the caller's): a carriage
  // return and a cursor forward keep it on its own.
  EXPECT_EQ(fossil.output, "\r\x1b[9CX");
  EXPECT_EQ(screen.CharAt(10, 5), 'X');

  // Not followed by digits: written itself, and the two after it are swallowed.
  fossil.output.clear();
  shell::ShellWrite(common::Text(std::string("\x02") + "abc"));
  EXPECT_EQ(fossil.output, "\x02" "c");
}

}  // namespace
}  // namespace shell_testing
