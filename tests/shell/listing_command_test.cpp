// DIR: the interpreter's listing read from its pipe and shown to both sides as it
// comes, each line cut to 255 characters; the /P switch; the ends of a listing that
// must end the interpreter with it; the two failures; and nothing touched in the
// folder listed. The tests call DirCommand without a key wait before it, so the
// last activity lies at midnight, long past the inactivity limit: the listing must
// count the line it runs for as activity, as after a real caller's Enter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>

#include "door/session/door_session.h"
#include "shell/command_handlers.h"
#include "shell/shell.h"
#include "tests/shell/shell_fixture.h"

namespace shell_testing {
namespace {

constexpr char kMore[] = "Press enter to continue...";
constexpr char kNextPrompt[] = "C:\\>\x1b[K";  // the prompt as the ANSI caller gets it

class DirCommandTest : public ShellFixture {
 protected:
  DirCommandTest() {
    words = scratch / "words";
    listing = scratch / "listing";
    // Notes its command line and writes the prepared listing.
    SetComspec(
        WriteScript("fakecmd", "echo \"$*\" >> " + words.string() + "\ncat " + listing.string() + "\n").string());
    StartRemoteAnsiSession();
  }
  std::string Ran() const { return fs::exists(words) ? ReadHostFile(words) : ""; }
  // The interpreter is a script with this body.
  void UseInterpreter(const std::string& body) const { SetComspec(WriteScript("interp", body).string()); }
  static std::string Lines(int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += "line" + std::to_string(i) + "\r\n";
    return s;
  }
  // The names in a host folder with their contents.
  static std::set<std::pair<std::string, std::string>> Folder(const fs::path& dir) {
    std::set<std::pair<std::string, std::string>> entries;
    for (const auto& e : fs::directory_iterator(dir)) {
      entries.insert({e.path().filename().string(), e.is_regular_file() ? ReadHostFile(e.path()) : "<dir>"});
    }
    return entries;
  }
  fs::path words;
  fs::path listing;
};

// The listing reaches the caller and the local screen as written, a line past 255
// characters is cut there whether a line end follows it or the output ends, and
// without /P no prompt stops it.
TEST_F(DirCommandTest, TheListingReachesBothSidesWithLongLinesCut) {
  const std::string head = "\r\n Directory of C:\\\r\n\r\nNOTES    TXT        12 01-01-26  10:00a\r\n";
  WriteHostFile(listing, head + std::string(300, 'L') + "\r\nafter\r\n" + std::string(300, 'M'));
  shell::DirCommand("DIR");
  EXPECT_EQ(Ran(), "/c DIR\n");
  const std::string& out = fossil.output;
  EXPECT_NE(out.find(head + std::string(255, 'L') + "\r\nafter\r\n" + std::string(255, 'M')), std::string::npos)
      << out;
  EXPECT_EQ(out.find(std::string(256, 'L')), std::string::npos);
  EXPECT_EQ(out.find(std::string(256, 'M')), std::string::npos);
  EXPECT_EQ(out.find(kMore), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  EXPECT_EQ(RowsShowing("NOTES    TXT        12"), 1);
  EXPECT_EQ(door::session.MorePromptText, kMore);
}

// A listing far larger than the pipe holds arrives whole and in order, its last
// line too, which the interpreter writes just before it ends.
TEST_F(DirCommandTest, AListingLargerThanThePipeArrivesWhole) {
  UseInterpreter("i=1\nwhile [ $i -le 5000 ]; do echo \"entry $i\"; i=$((i+1)); done\n");
  shell::DirCommand("DIR");
  std::string expected;
  // The interpreter's bare LF goes out as CR LF.
  for (int i = 1; i <= 5000; ++i) expected += "entry " + std::to_string(i) + "\r\n";
  const std::size_t start = fossil.output.find("entry 1\r\n");
  ASSERT_NE(start, std::string::npos) << fossil.output;
  EXPECT_EQ(fossil.output.substr(start, expected.size()), expected);
  EXPECT_EQ(RowsShowing("entry 5000"), 1);
}

// The first /P (upper-cased by the loop, so a typed /p too) turns paging on and is
// taken out of the line; the interpreter gets "/c " and the rest, word by word.
TEST_F(DirCommandTest, SlashPTurnsPagingOnAndOnlyTheFirstIsRemoved) {
  WriteHostFile(listing, Lines(30));
  struct {
    const char* typed;
    const char* words;  // the interpreter's arguments, joined by blanks
    bool paged;
  } cases[] = {
      {"dir", "/c DIR", false},
      {"DIR /W", "/c DIR /W", false},
      {"dir /p", "/c DIR", true},
      {"DIR /P /P", "/c DIR /P", true},
      {"dir *.txt/p/w", "/c DIR *.TXT/W", true},
  };
  for (const auto& c : cases) {
    fs::remove(words);
    fossil.output.clear();
    keys.Type(std::string(c.typed) + "\r");
    if (c.paged) keys.AnswerPrompt(kMore, "\r");
    keys.AnswerPrompt(kNextPrompt, "exit\r");
    shell::CommandLoop();
    EXPECT_EQ(Ran(), std::string(c.words) + "\n") << c.typed;
    EXPECT_EQ(fossil.output.find(kMore) != std::string::npos, c.paged) << c.typed;
    EXPECT_NE(fossil.output.find("line30\r\n"), std::string::npos) << c.typed;
    EXPECT_TRUE(keys.AllAnswered()) << c.typed;
  }
}

// A listing broken off (N at the More prompt, or a blank while it runs) ends the
// interpreter, which would otherwise write on, and the prompt comes back.
TEST_F(DirCommandTest, ABrokenOffListingEndsTheInterpreter) {
  UseInterpreter("while :; do echo endless; done\n");
  struct {
    const char* typed;
    const char* answer_more;  // the answer at the More prompt, or nothing
  } cases[] = {
      {"dir /p\r", "n"},
      {"dir\r ", nullptr},  // the blank is typed ahead and breaks off at once
  };
  for (const auto& c : cases) {
    fossil.output.clear();
    keys.Type(c.typed);
    if (c.answer_more) keys.AnswerPrompt(kMore, c.answer_more);
    keys.AnswerPrompt(kNextPrompt, "exit\r");
    shell::CommandLoop();
    const std::string& out = fossil.output;
    EXPECT_EQ(out.find(kMore) != std::string::npos, c.answer_more != nullptr) << c.typed;
    EXPECT_TRUE(out.ends_with(std::string(kNextPrompt) + "exit\r\n")) << out;
    EXPECT_TRUE(keys.AllAnswered()) << c.typed;
    EXPECT_FALSE(ProcessesLeft()) << c.typed;
  }
}

// The session's end while the listing runs (the caller's hang-up while the
// interpreter is busy, no answer at the More prompt) ends the interpreter too, at
// once and not when it would have finished. One end a test: the end's clean-up
// runs once in a process.
struct SessionEndCase {
  const char* name;
  const char* body;
  const char* line;
  bool hang_up;
};

class DirSessionEndTest : public DirCommandTest, public ::testing::WithParamInterface<SessionEndCase> {};

TEST_P(DirSessionEndTest, EndsTheInterpreter) {
  const SessionEndCase& c = GetParam();
  keys.program_grace = std::chrono::milliseconds(100);
  UseInterpreter(c.body);
  fossil.carrier = !c.hang_up;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ExitCodeOf([&] { shell::DirCommand(common::Text(c.line)); }), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_FALSE(ProcessesLeft());
  EXPECT_EQ(fossil.output.find(kMore) != std::string::npos, !c.hang_up);
}

INSTANTIATE_TEST_SUITE_P(Ends, DirSessionEndTest,
                         ::testing::Values(SessionEndCase{"HangUp", "echo first\nsleep 30\n", "DIR", true},
                                           SessionEndCase{"NoAnswerAtTheMorePrompt",
                                                          "while :; do echo endless; done\n", "DIR /P", false}),
                         [](const ::testing::TestParamInfo<SessionEndCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// An interpreter that cannot start and one that writes nothing each get their DOS
// message to the caller (after the colours the empty display gave back, when it
// ran); the sysop gets the reason, with the exit code, on the local screen only.
TEST_F(DirCommandTest, FailuresAreReportedToBothSidesInTheirWords) {
  const std::string silent = WriteScript("silent", "exit 3\n").string();
  struct {
    std::string comspec;
    std::string caller;  // what the caller gets
    std::string notice;  // what the local screen adds
  } cases[] = {
      {"/nowhere/cmd", "\x1b[0;37mCommand interpreter not found\r\n\r\n",
       "DIR: cannot start the command interpreter (COMSPEC=/nowhere/cmd): DOS error 3"},
      {"", "\x1b[0;37mCommand interpreter not found\r\n\r\n",
       "DIR: cannot start the command interpreter (COMSPEC=): DOS error 2"},
      {silent, "\x1b[0;37m\x1b[40m\x1b[0;37mNo listing from the command interpreter\r\n\r\n",
       "DIR: the command interpreter wrote nothing (exit code 3)"},
  };
  for (const auto& c : cases) {
    SetComspec(c.comspec);
    screen.ClearWindow();
    fossil.output.clear();
    shell::DirCommand("DIR");
    EXPECT_EQ(fossil.output, c.caller) << c.comspec;
    EXPECT_EQ(RowsShowing(c.notice), 1) << c.comspec;
  }
}

// The real interpreter lists the folder as it is: nothing is created, changed or
// deleted there, and a vorlask.tmp already in it is listed and keeps its bytes.
TEST_F(DirCommandTest, TheRealInterpreterListsAFolderAndLeavesItAsItWas) {
  const char* build = std::getenv("VORLASK_BUILD_DIR");
  const fs::path vcmd = build ? fs::path(build) / "vcmd" : fs::path();
  if (vcmd.empty() || !fs::exists(vcmd)) GTEST_SKIP() << "vcmd not built";
  SetComspec(vcmd.string());
  WriteHostFile(OnC("notes.txt"), "hello");
  WriteHostFile(OnC("vorlask.tmp"), "KEEP\r\n");
  const auto before = Folder(c_root);
  for (const char* line : {"DIR", "DIR /P", "DIR /B"}) {
    fossil.output.clear();
    shell::DirCommand(common::Text(line));
    const bool bare = std::string(line) == "DIR /B";
    EXPECT_NE(fossil.output.find(bare ? "NOTES.TXT" : "NOTES    TXT"), std::string::npos) << fossil.output;
    EXPECT_NE(fossil.output.find(bare ? "VORLASK.TMP" : "VORLASK  TMP"), std::string::npos) << fossil.output;
    EXPECT_EQ(Folder(c_root), before) << line;
  }
}

}  // namespace
}  // namespace shell_testing
