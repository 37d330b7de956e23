// DIR: the interpreter's listing captured, filtered, shown and deleted; paging; the
// failures of its file steps; an end of the program in the middle of the listing.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "door/session/door_session.h"
#include "door/terminal/key_input.h"
#include "platform/exit_chain.h"
#include "shell/command_handlers.h"
#include "shell/shell.h"
#include "tests/shell/shell_fixture.h"

namespace shell_testing {
namespace {

bool chained_exit_ran = false;
void ChainedExit() { chained_exit_ran = true; }

// What an end of the program at the More prompt finds: whether the directory's
// capture lock was free and the capture files already gone.
fs::path probed_dir;
bool lock_free_at_end = false;
bool files_gone_at_end = false;
void ProbeAtEnd() {
  const int fd = open(probed_dir.c_str(), O_RDONLY | O_DIRECTORY);
  lock_free_at_end = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) close(fd);
  files_gone_at_end = !fs::exists(probed_dir / "vorlask.tmp") && !fs::exists(probed_dir / "vorlask.tm1");
}

// Another node holding the capture lock of a directory.
class OtherNodeLock {
 public:
  explicit OtherNodeLock(const fs::path& dir) : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~OtherNodeLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

class DirCommandTest : public ShellFixture {
 protected:
  DirCommandTest() {
    words = scratch / "words";
    listing = scratch / "listing";
    // Notes its command line and copies the prepared listing to the target of ">".
    SetComspec(WriteScript("fakecmd",
                           "echo \"$*\" >> " + words.string() +
                               "\nprev=\nfor a in \"$@\"; do\n"
                               "  if [ \"$prev\" = \">\" ]; then cat " + listing.string() + " > \"$a\"; fi\n"
                               "  prev=$a\ndone\n")
                   .string());
    StartRemoteAnsiSession();
    chained_exit_ran = false;
  }
  std::string Ran() const { return fs::exists(words) ? ReadHostFile(words) : ""; }
  bool CaptureFilesLeft() const { return fs::exists(OnC("vorlask.tmp")) || fs::exists(OnC("vorlask.tm1")); }
  static std::string Lines(int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += "line" + std::to_string(i) + "\r\n";
    return s;
  }
  fs::path words;
  fs::path listing;
};

TEST_F(DirCommandTest, TheListingIsShownWithoutTheCaptureFileAndDeleted) {
  const std::string long_line(300, 'L');
  WriteHostFile(listing,
                "\r\n Directory of C:\\\r\n\r\n"
                "NOTES    TXT        12 01-01-26  10:00a\r\n"
                "VORLASK  TMP         0 01-01-26  10:00a\r\n"
                "VORLASK.TMP\r\n" +
                    long_line + "\r\n");
  shell::DirCommand("DIR");
  EXPECT_EQ(Ran(), "/c DIR > vorlask.tmp\n");
  const std::string& out = fossil.output;
  EXPECT_NE(out.find("\r\n Directory of C:\\\r\n\r\nNOTES    TXT        12 01-01-26  10:00a\r\nVORLASK.TMP\r\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("VORLASK  TMP"), std::string::npos);
  EXPECT_NE(out.find(std::string(255, 'L') + "\r\n"), std::string::npos);
  EXPECT_EQ(out.find(std::string(256, 'L')), std::string::npos);
  EXPECT_EQ(out.find("Press enter"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  EXPECT_FALSE(CaptureFilesLeft());
  EXPECT_EQ(door::session.MorePromptText, "Press enter to continue...");
}

TEST_F(DirCommandTest, AnEmptyCaptureGivesOneEmptyLine) {
  WriteHostFile(listing, "");
  shell::DirCommand("DIR");
  EXPECT_EQ(fossil.output.find("Unable"), std::string::npos);
  EXPECT_FALSE(CaptureFilesLeft());
}

TEST_F(DirCommandTest, SlashPTurnsPagingOnAndOnlyTheFirstIsRemoved) {
  UseFakeChild();
  FakeChild::act = [] { WriteHostFile(fs::current_path() / "vorlask.tmp", Lines(30)); };
  struct {
    const char* line;
    const char* tail;  // exactly as the interpreter gets it
    bool paged;
  } cases[] = {
      {"DIR", "/c DIR > vorlask.tmp", false},
      {"DIR /W", "/c DIR /W > vorlask.tmp", false},
      {"DIR /P", "/c DIR  > vorlask.tmp", true},
      {"DIR /P /P", "/c DIR  /P > vorlask.tmp", true},
      {"DIR *.TXT/P/W", "/c DIR *.TXT/W > vorlask.tmp", true},
  };
  for (const auto& c : cases) {
    FakeChild::runs.clear();
    fossil.output.clear();
    if (c.paged) keys.AnswerPrompt("Press enter to continue...", "\r");
    shell::DirCommand(c.line);
    ASSERT_EQ(FakeChild::runs.size(), 1u) << c.line;
    EXPECT_EQ(FakeChild::runs[0].tail, c.tail) << c.line;
    EXPECT_EQ(fossil.output.find("Press enter to continue...") != std::string::npos, c.paged) << c.line;
    EXPECT_NE(fossil.output.find("line30\r\n"), std::string::npos) << c.line;
    EXPECT_TRUE(keys.AllAnswered()) << c.line;
    EXPECT_FALSE(CaptureFilesLeft()) << c.line;
  }
}

TEST_F(DirCommandTest, FailedFileStepsReportAndLeaveNothingBehind) {
  struct {
    const char* name;
    const char* comspec;  // "" keeps the fake interpreter
    bool writes_listing;
    bool tm1_blocked;     // a directory named vorlask.tm1 stands in the way
  } cases[] = {
      {"the interpreter wrote no capture", "", false, false},
      {"no interpreter at all", "/nowhere/cmd", true, false},
      {"the listing file cannot be created", "", true, true},
  };
  const std::string fake = platform::GetEnv("COMSPEC");
  const std::string silent = WriteScript("silent", "exit 0\n").string();
  WriteHostFile(listing, "x\r\n");
  for (const auto& c : cases) {
    SetComspec(*c.comspec ? c.comspec : c.writes_listing ? fake : silent);
    // A capture left from an earlier run must not be shown as this one's.
    WriteHostFile(OnC("vorlask.tmp"), "STALE\r\n");
    if (c.tm1_blocked) fs::create_directory(OnC("vorlask.tm1"));
    fossil.output.clear();
    shell::DirCommand("DIR");
    EXPECT_EQ(fossil.output, "\x1b[0;37mUnable to create listing\r\n\r\n") << c.name;
    EXPECT_FALSE(fs::exists(OnC("vorlask.tmp"))) << c.name;
    EXPECT_FALSE(fs::is_regular_file(OnC("vorlask.tm1"))) << c.name;
    fs::remove(OnC("vorlask.tm1"));
  }
}

TEST_F(DirCommandTest, AnEndInTheMiddleOfTheListingStillDeletesBothFiles) {
  WriteHostFile(listing, Lines(30));
  platform::SetExitProcedure(ChainedExit);
  // No key comes for the More prompt: the session ends by inactivity there.
  EXPECT_EQ(ExitCodeOf([] { shell::DirCommand("DIR /P"); }), 0);
  EXPECT_NE(fossil.output.find("Press enter to continue..."), std::string::npos);
  EXPECT_FALSE(CaptureFilesLeft());
  EXPECT_TRUE(chained_exit_ran);
}

TEST_F(DirCommandTest, AFinishedListingHandsTheExitProcedureBack) {
  WriteHostFile(listing, "x\r\n");
  platform::SetExitProcedure(ChainedExit);
  shell::DirCommand("DIR");
  EXPECT_EQ(platform::ExitProcedure(), &ChainedExit);
  EXPECT_FALSE(chained_exit_ran);
}

TEST_F(DirCommandTest, TheDirectoryIsLockedWhileTheInterpreterRuns) {
  if (std::system("flock -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no flock(1)";
  // Another node's lock attempt on the directory, made from inside the capture.
  SetComspec(WriteScript("lockcheck", "if flock -n . true; then echo free; else echo held; fi >> " +
                                          words.string() + "\nfor a; do t=$a; done\necho x > \"$t\"\n")
                 .string());
  shell::DirCommand("DIR");
  EXPECT_EQ(Ran(), "held\n");
  EXPECT_EQ(std::system(("flock -n " + c_root.string() + " true").c_str()), 0);
}

// The lock covers the capture and the copy only: at the More prompt it is free and
// both files are gone, so another node's DIR need not wait for this caller.
TEST_F(DirCommandTest, TheMorePromptHoldsNeitherTheLockNorTheFiles) {
  WriteHostFile(listing, Lines(30));
  probed_dir = c_root;
  lock_free_at_end = files_gone_at_end = false;
  platform::SetExitProcedure(ProbeAtEnd);
  // No key comes for the More prompt: the session ends by inactivity there.
  EXPECT_EQ(ExitCodeOf([] { shell::DirCommand("DIR /P"); }), 0);
  EXPECT_NE(fossil.output.find("Press enter to continue..."), std::string::npos);
  EXPECT_TRUE(lock_free_at_end);
  EXPECT_TRUE(files_gone_at_end);
}

// While another node captures in the directory, DIR waits a bounded time (about 10
// seconds) with the session watched, then reports; the interpreter never runs.
TEST_F(DirCommandTest, ALockHeldElsewhereIsWaitedForAndThenReported) {
  WriteHostFile(listing, "x\r\n");
  OtherNodeLock other(c_root);
  ASSERT_TRUE(other.held());
  // A key the caller typed ahead stays unread, and keeps the test's keyboard from
  // jumping the clock to the inactivity limit.
  keys.Type("x");
  door::MarkActivity();  // the caller's Enter has just come
  const std::uint64_t delayed_before = clock.DelayedMs();
  EXPECT_EQ(ExitCodeOf([] { shell::DirCommand("DIR"); }), -1) << fossil.output;
  EXPECT_EQ(keys.keys.size(), 1u);
  EXPECT_EQ(fossil.output, "\x1b[0;37mUnable to create listing\r\n\r\n");
  EXPECT_EQ(Ran(), "");
  EXPECT_GE(clock.DelayedMs() - delayed_before, 10000u);
  EXPECT_LT(clock.DelayedMs() - delayed_before, 11000u);
  EXPECT_FALSE(CaptureFilesLeft());
}

TEST_F(DirCommandTest, TheCallersHangUpEndsTheWaitForTheLock) {
  OtherNodeLock other(c_root);
  ASSERT_TRUE(other.held());
  const std::uint64_t delayed_before = clock.DelayedMs();
  fossil.carrier = false;
  EXPECT_EQ(ExitCodeOf([] { shell::DirCommand("DIR"); }), 0);
  EXPECT_LT(clock.DelayedMs() - delayed_before, 1000u);
  EXPECT_EQ(Ran(), "");
  EXPECT_FALSE(CaptureFilesLeft());
}

TEST_F(DirCommandTest, TheRealInterpreterListsWithoutTheCaptureFile) {
  const char* build = std::getenv("VORLASK_BUILD_DIR");
  const fs::path vcmd = build ? fs::path(build) / "vcmd" : fs::path();
  if (vcmd.empty() || !fs::exists(vcmd)) GTEST_SKIP() << "vcmd not built";
  SetComspec(vcmd.string());
  WriteHostFile(OnC("notes.txt"), "hello");
  shell::DirCommand("DIR");
  const std::string& out = fossil.output;
  EXPECT_NE(out.find("NOTES    TXT"), std::string::npos) << out;
  EXPECT_EQ(out.find("VORLASK  TMP"), std::string::npos) << out;
  EXPECT_EQ(out.find("VORLASK  TM1"), std::string::npos) << out;
  EXPECT_FALSE(CaptureFilesLeft());
  fossil.output.clear();
  shell::DirCommand("DIR /B");
  EXPECT_NE(fossil.output.find("VORLASK.TMP"), std::string::npos) << fossil.output;
  EXPECT_FALSE(CaptureFilesLeft());
}

}  // namespace
}  // namespace shell_testing
