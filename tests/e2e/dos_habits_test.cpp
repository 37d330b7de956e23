// Habits DOS callers bring, with the real binary and a caller on a socket pair:
// commands glued to their switch or path, DEL with wildcards and its question,
// Enter sent as a lone LF, and letters beyond ASCII typed in CP437 or UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/remote_session.h"

namespace {

constexpr const char* kJunkPrompt = "C:\\DOORS\\JUNK>";
constexpr const char* kAreYouSure = "Are you sure (Y/N)?";

class DosHabits : public e2e::RemoteSession {
 protected:
  void SetUp() override {
    RemoteSession::SetUp();
    for (const char* name : {"w1.txt", "w2.txt", "w3.txt", "keep.doc"}) drive.Write(std::string("DOORS/JUNK/") + name, "x");
    drive.Write("DOORS/JUNK/inner/deep.txt", "x");
  }

  // Whether every one of the files is still in DOORS\JUNK.
  bool AllThere(std::initializer_list<const char*> names) const {
    for (const char* name : names) {
      if (!drive.Exists(std::string("DOORS/JUNK/") + name)) return false;
    }
    return true;
  }
  // Whether none of them is.
  bool NoneThere(std::initializer_list<const char*> names) const {
    for (const char* name : names) {
      if (drive.Exists(std::string("DOORS/JUNK/") + name)) return false;
    }
    return true;
  }
};

// DIR/W, DIR.. and DIR\X were "Bad command or filename"; glued, they list as DOS
// lists them.
TEST_F(DosHabits, GluedDirListsLikeDirWithABlank) {
  LogOn();
  const struct {
    const char* line;
    const char* shown;  // a line of the listing it must show
  } glued[] = {
      {"dir/w", "[JUNK]"},
      {"DIR/B", "JUNK"},
      {"dir..", "Directory of C:\\"},
      {"dir\\doors\\junk", "Directory of C:\\DOORS\\JUNK"},
      {"dir junk\\inner", "DEEP     TXT"},
  };
  for (const auto& g : glued) {
    ASSERT_TRUE(CallerCommand(g.line)) << g.line << ": " << door.CallerOutput();
    EXPECT_NE(door.CallerOutput().find(g.shown), std::string::npos) << g.line << ": " << door.CallerOutput();
    EXPECT_EQ(door.CallerOutput().find("Bad command"), std::string::npos) << g.line;
  }
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// DEL W*.TXT said "File not found" and deleted nothing.
TEST_F(DosHabits, DelWithAWildcardDeletesEveryMatch) {
  LogOn();
  ASSERT_TRUE(CallerCommand("cd junk", kJunkPrompt));
  ASSERT_TRUE(CallerCommand("del w*.txt", kJunkPrompt));
  EXPECT_EQ(door.CallerOutput().find("File not found"), std::string::npos) << door.CallerOutput();
  EXPECT_TRUE(NoneThere({"w1.txt", "w2.txt", "w3.txt"}));
  EXPECT_TRUE(AllThere({"keep.doc", "inner/deep.txt"}));
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// DEL *.* deleted nothing and never asked; now it asks, N keeps every file and Y
// deletes the folder's files (not its folders).
TEST_F(DosHabits, DelOfEveryFileAsksAndTheAnswerDecides) {
  LogOn();
  ASSERT_TRUE(CallerCommand("cd junk", kJunkPrompt));
  for (const char* answer : {"n", "y"}) {
    door.ForgetOutput();
    door.CallerType("del *.*\r");
    ASSERT_TRUE(door.WaitCaller(kAreYouSure)) << door.CallerOutput();
    EXPECT_NE(door.CallerOutput().find("All files in directory will be deleted!"), std::string::npos);
    ASSERT_TRUE(CallerCommand(answer, kJunkPrompt)) << door.CallerOutput();
    if (answer[0] == 'n') {
      EXPECT_TRUE(AllThere({"w1.txt", "w2.txt", "w3.txt", "keep.doc", "inner/deep.txt"}));
    } else {
      EXPECT_TRUE(NoneThere({"w1.txt", "w2.txt", "w3.txt", "keep.doc"}));
      EXPECT_TRUE(AllThere({"inner/deep.txt"}));
    }
  }
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// A netcat-style caller's lone LF did nothing; CR LF stays one Enter (no second,
// empty line and prompt after it).
TEST_F(DosHabits, ALoneLfIsEnterAndCrLfIsOne) {
  LogOn();
  door.ForgetOutput();
  door.CallerType("ver\n");
  ASSERT_TRUE(door.WaitCaller(e2e::kDoorPrompt)) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("Vorlask v1.0"), std::string::npos);
  // Two lines, then the end: one prompt after each line, none for an empty line.
  door.ForgetOutput();
  door.CallerType("cd\r\nver\r\nexit\r\n");
  ExpectCleanEnd(door.WaitExit(), 0, false);
  const std::string out = door.CallerOutput();
  std::size_t prompts = 0;
  for (std::size_t at = out.find(e2e::kDoorPrompt); at != std::string::npos; at = out.find(e2e::kDoorPrompt, at + 1)) {
    ++prompts;
  }
  EXPECT_EQ(prompts, 2u) << out;
}

// A caller could not type a name DIR lists as CAF\x82.TXT: the editor dropped the
// CP437 byte, and a UTF-8 terminal's sequence with it. The caller types TYPE's
// line as its terminal sends it, on a line with those port options; the file is
// shown, and the name is echoed in the terminal's own form.
class AccentedNames : public DosHabits {
 protected:
  void TypeTheFile(const char* port_options, const std::string& typed) {
    drive.Write("DOORS/caf\xc3\xa9.txt", "coffee inside");
    options.port_options = port_options;
    LogOn();
    ASSERT_TRUE(CallerCommand(typed)) << door.CallerOutput();
    EXPECT_NE(door.CallerOutput().find("coffee inside"), std::string::npos) << door.CallerOutput();
    EXPECT_NE(door.CallerOutput().find(typed.substr(5)), std::string::npos) << door.CallerOutput();
    door.CallerType("exit\r");
    ExpectCleanEnd(door.WaitExit(), 0, false);
  }
};

TEST_F(AccentedNames, Cp437FromARawCaller) { TypeTheFile(",raw", "type caf\x82.txt"); }

TEST_F(AccentedNames, Utf8FromACallerWhoseTerminalSpeaksIt) { TypeTheFile(",raw,utf8", "type caf\xc3\xa9.txt"); }

}  // namespace
