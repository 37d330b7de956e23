// The command line grammar: pipes, redirections anywhere, the command word and
// the argument words.
#include <gtest/gtest.h>

#include "vcmd/command_line.h"
#include "vcmd/internal_commands.h"

namespace vcmd {
namespace {

// One row of the split table. A failure is reported under name, since several lines differ only in
// blanks or quotes.
struct ParseCase {
  const char* name;
  const char* line;
  // Each segment as "text|input|output|append".
  std::vector<std::string> expected;
};

// Flattens a segment so that one string comparison covers all four fields: "ECHO a>>log b" becomes
// "ECHO a b||log|A", with an empty input field and A for append.
std::string Describe(const CommandSegment& s) {
  return s.text + "|" + s.input + "|" + s.output + "|" + (s.append ? "A" : "");
}

TEST(ParseCommandLine, SplitsPipesAndTakesOutRedirections) {
  // In the quotes case the > still redirects, so the text is ECHO "a and the output file is b"
  // with its quote kept. With two outputs only the later file is reported.
  const ParseCase cases[] = {
      {"plain", "DIR", {"DIR|||"}},
      {"door capture, two blanks", "DIR  > vorlask.tmp", {"DIR||vorlask.tmp|"}},
      {"redirection first", ">out.txt ECHO hi", {"ECHO hi||out.txt|"}},
      {"redirection in the middle keeps the words", "ECHO a>>log b", {"ECHO a b||log|A"}},
      {"input and output", "SORT <in.txt >out.txt", {"SORT|in.txt|out.txt|"}},
      {"last output wins", "ECHO x >a >b", {"ECHO x||b|"}},
      {"pipe without blanks", "ECHO a|MORE", {"ECHO a|||", "MORE|||"}},
      {"pipe then redirection", "DIR /B | SORT > out", {"DIR /B|||", "SORT||out|"}},
      {"quotes mean nothing", "ECHO \"a > b\"", {"ECHO \"a||b\"|"}},
      {"file name ends at a pipe", "DIR>x|MORE", {"DIR||x|", "MORE|||"}},
      {"tabs count as blanks", "\tDIR\t>\tx", {"DIR||x|"}},
  };
  for (const ParseCase& c : cases) {
    std::vector<CommandSegment> segments;
    // A refused line ends the test here, because its segments would not be worth comparing.
    ASSERT_TRUE(ParseCommandLine(c.line, segments)) << c.name;
    std::vector<std::string> got;
    for (const auto& s : segments) got.push_back(Describe(s));
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(ParseCommandLine, RefusesBrokenLines) {
  // Three faults are covered: a redirection with no file name, a pipe with an empty side, and a
  // redirection with no command beside it, as in ">x".
  for (const char* line : {"DIR >", "DIR > ", "DIR |", "| DIR", "DIR || MORE", "DIR > | MORE", "< x |", ">x"}) {
    std::vector<CommandSegment> segments;
    EXPECT_FALSE(ParseCommandLine(line, segments)) << line;
  }
}

TEST(ParseCommandLine, BlankLineIsNoCommand) {
  std::vector<CommandSegment> segments;
  // Success with no segments is how a blank line differs from a broken one, so a caller must check
  // for an empty list before using the first segment.
  EXPECT_TRUE(ParseCommandLine("   ", segments));
  EXPECT_TRUE(segments.empty());
}

// A slash ends the name unless it opens the word, which keeps /usr/bin/prog whole while DIR/W
// splits. The delimiter stays at the front of rest.
TEST(CommandWord, EndsAtDelimitersAndInnerSlash) {
  struct {
    const char* command;
    const char* name;
    const char* rest;
  } cases[] = {
      {"DIR/W", "DIR", "/W"},
      {"  COPY a b", "COPY", " a b"},
      {"/usr/bin/prog -x", "/usr/bin/prog", " -x"},
      {"SET,X", "SET", ",X"},
      {"C:\\BIN\\TOOL.EXE arg", "C:\\BIN\\TOOL.EXE", " arg"},
  };
  for (const auto& c : cases) {
    CommandWord w = SplitCommandWord(c.command);
    EXPECT_EQ(w.name, c.name) << c.command;
    EXPECT_EQ(w.rest, c.rest) << c.command;
  }
}

// A null handler means the word is not an internal command. DIRX and EDIT.EXE guard against
// matching a mere prefix, although "cd.." and "ECHO." do match without a blank.
TEST(CommandWord, InternalNamesGluedToTheirArgument) {
  struct {
    const char* command;
    CommandHandler handler;
    const char* rest;
  } cases[] = {
      {"cd..", ChangeDirCommand, ".."},
      {"CD\\DOORS", ChangeDirCommand, "\\DOORS"},
      {"ECHO.", EchoCommand, "."},
      {"dir", DirCommand, ""},
      {"d:", SelectDriveCommand, "D:"},
      {"ERASE x", DeleteCommand, " x"},
      {"EDIT.EXE", nullptr, ""},
      {"DIRX", nullptr, ""},
  };
  for (const auto& c : cases) {
    CommandWord w = SplitCommandWord(c.command);
    EXPECT_EQ(FindInternal(w), c.handler) << c.command;
    // The rest is read after the lookup, so it checks what both calls leave in w. For names that
    // are not internal, the table's empty rest is only a filler.
    if (c.handler) {
      EXPECT_EQ(w.rest, c.rest) << c.command;
    }
  }
}

TEST(Arguments, SwitchesSplitAtSlashesAndDelimiters) {
  // A slash starts a new word even when glued on, so /W/B gives two, while comma, semicolon and
  // equals sign separate words and are dropped. The colon and hyphen in /A:-H stay.
  EXPECT_EQ(SplitArguments(" /W/B C:\\X,Y;Z=W /A:-H"),
            (std::vector<std::string>{"/W", "/B", "C:\\X", "Y", "Z", "W", "/A:-H"}));
  // A program's tail splits at blanks only.
  EXPECT_EQ(SplitTail(" -o=x,y  /Q\tz"), (std::vector<std::string>{"-o=x,y", "/Q", "z"}));
}

}  // namespace
}  // namespace vcmd
