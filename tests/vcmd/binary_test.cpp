// The built vcmd binary on a temporary drive: what the door relies on (/c, the
// capture redirection, the capture file in the listing), file commands seen
// through DIR, and programs: not found, exit codes, arguments, pipes, PATH.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/vcmd/vcmd_drive.h"
#include "vcmd/vcmd_info.h"

namespace vcmd_test {
namespace {

TEST(VcmdBinary, CaptureRedirectionListsTheCaptureFile) {
  TempDrive drive;
  drive.Write("doors/vorlask/vorlask.cfg", "x");
  RunResult r = RunVcmd(drive, "DIR  > vorlask.tmp");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  std::string listing = drive.Read("vorlask.tmp");
  EXPECT_EQ(listing.substr(0, 2), "\r\n");
  EXPECT_NE(listing.find("\r\nVORLASK  TMP             0 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("\r\nDOORS        <DIR>         "), std::string::npos) << listing;
  EXPECT_NE(listing.find(" Directory of C:\\\r\n"), std::string::npos);
  EXPECT_NE(listing.find(" bytes free\r\n"), std::string::npos);
}

TEST(VcmdBinary, CopyDeleteAndDirSeeEachOther) {
  TempDrive drive;
  drive.Write("a.txt", "alpha");
  drive.Write("b.txt", "beta");
  drive.Write("keep.doc", "k");
  EXPECT_EQ(RunVcmd(drive, "COPY A.TXT C.TXT").out, "        1 file(s) copied\r\n");
  RunResult dir = RunVcmd(drive, "DIR C.TXT");
  EXPECT_NE(dir.out.find("\r\nC        TXT             5 "), std::string::npos) << dir.out;
  EXPECT_NE(dir.out.find("        1 file(s)              5 bytes\r\n"), std::string::npos) << dir.out;
  EXPECT_EQ(RunVcmd(drive, "DEL *.TXT").code, 0);
  EXPECT_EQ(RunVcmd(drive, "DIR /B").out, "KEEP.DOC\r\n");
  RunResult none = RunVcmd(drive, "DIR *.TXT");
  EXPECT_NE(none.code, 0);
  EXPECT_NE(none.out.find("\r\nFile not found\r\n"), std::string::npos);
}

TEST(VcmdBinary, MissingProgram) {
  TempDrive drive;
  RunResult r = RunVcmd(drive, "NOSUCHPROGRAM arg");
  EXPECT_EQ(r.out, "Bad command or file name\r\n");
  EXPECT_NE(r.code, 0);
}

TEST(VcmdBinary, ProgramsGetArgumentsAndPassOnTheirExitCode) {
  TempDrive drive;
  drive.Write("quits", "#!/bin/sh\nexit 7\n", true);
  drive.Write("show", "#!/bin/sh\necho \"$@\"\n", true);
  drive.Write("upper", "#!/bin/sh\ntr a-z A-Z\n", true);
  EXPECT_EQ(RunVcmd(drive, "QUITS").code, 7);  // found whatever the case
  EXPECT_EQ(RunVcmd(drive, "show one /two").out, "one /two\n");
  EXPECT_EQ(RunVcmd(drive, "show x > out.txt").out, "");
  EXPECT_EQ(drive.Read("out.txt"), "x\n");
  // Internal command into a program, and program into program.
  EXPECT_EQ(RunVcmd(drive, "ECHO hello | UPPER").out, "HELLO\r\n");
  EXPECT_EQ(RunVcmd(drive, "SHOW abc | UPPER | UPPER > up.txt").code, 0);
  EXPECT_EQ(drive.Read("up.txt"), "ABC\n");
  // The last command's code is the line's.
  EXPECT_EQ(RunVcmd(drive, "SHOW x | QUITS").code, 7);
}

TEST(VcmdBinary, ProgramsFoundAlongPathHostOrDos) {
  TempDrive drive;
  drive.Write("bin/tool", "#!/bin/sh\necho tool\n", true);
  drive.Write("dosbin/other", "#!/bin/sh\necho other\n", true);
  drive.Write("bin/notexec", "#!/bin/sh\necho no\n");
  std::string path = "PATH=/nonexistent:" + drive.root() + "/bin";
  EXPECT_EQ(RunVcmd(drive, "TOOL", path).out, "tool\n");
  EXPECT_EQ(RunVcmd(drive, "NOTEXEC", path).out, "Bad command or file name\r\n");
  EXPECT_EQ(RunVcmd(drive, "OTHER", "'PATH=C:\\DOSBIN;C:\\BIN'").out, "other\n");
}

TEST(VcmdBinary, TakesUpTheDirectoriesTheDoorHandsOn) {
  TempDrive drive;
  drive.MakeDir("doors/vorlask");
  drive.Write("doors/vorlask/here", "#!/bin/sh\npwd\nprintf '%s\\n' \"$VORLASK_CURDIR_C\"\n", true);
  std::string env = "VORLASK_CURDRIVE=C 'VORLASK_CURDIR_C=\\doors\\vorlask'";
  EXPECT_EQ(RunVcmd(drive, "CD", env).out, "C:\\DOORS\\VORLASK\r\n");
  EXPECT_EQ(RunVcmd(drive, "HERE", env).out, drive.root() + "/doors/vorlask\n\\doors\\vorlask\n");
}

TEST(VcmdBinary, HandsTheCallersChannelOnToPrograms) {
  TempDrive drive;
  drive.Write("talk", "#!/bin/sh\necho to-caller >&3\n", true);
  std::string caller = drive.root() + ".caller";  // beside the drive, not on it
  RunResult r = RunVcmd(drive, "TALK", "'VORLASK_PORTS=COM1=fd:3,raw' 3>'" + caller + "'");
  EXPECT_EQ(r.code, 0) << r.out;
  std::ifstream in(caller);
  std::string got;
  std::getline(in, got);
  EXPECT_EQ(got, "to-caller");
  std::remove(caller.c_str());
  // A map naming a descriptor the interpreter does not hold starts the program anyway.
  drive.Write("plain", "#!/bin/sh\necho ran\n", true);
  EXPECT_EQ(RunVcmd(drive, "PLAIN", "'VORLASK_PORTS=COM1=fd:9'").out, "ran\n");
}

TEST(VcmdBinary, HangupReachesTheProgramAndEndsTheInterpreter) {
  TempDrive drive;
  drive.Write("waits", "#!/bin/sh\necho started > started.txt\nexec sleep 20\n", true);
  int pid = StartVcmd(drive, "WAITS");
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 200 && !drive.Exists("started.txt"); ++i) usleep(10'000);
  usleep(50'000);  // the shell has become sleep
  kill(pid, SIGHUP);
  int status = 0;
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10'000);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the interpreter did not end within a second of the hang-up";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);  // the program's end, passed on
}

TEST(VcmdBinary, InteractivePromptUntilExit) {
  TempDrive drive;
  drive.MakeDir("sub");
  drive.Write("in.txt", "CD SUB\r\nECHO hi\r\nEXIT 4\r\nECHO never\r\n");
  RunResult r = RunVcmdInteractive(drive, "in.txt");
  EXPECT_EQ(r.out, "C:\\>\r\nC:\\SUB>hi\r\n\r\nC:\\SUB>");
  EXPECT_EQ(r.code, 4);
}

// DEL *.* deleted the door's own files at once; it now asks on the interpreter's
// input, which the door hands over as the caller's channel, and deletes nothing
// unless the answer is Y.
TEST(VcmdBinary, DeleteAllAsksOnItsInput) {
  const std::string kQuestion = "All files in directory will be deleted!\r\nAre you sure (Y/N)?";
  struct Case {
    const char* input;
    bool deleted;
    const char* out;
  } cases[] = {
      {"y\r\n", true, ""},
      {"N\r\n", false, ""},
      {"", false, "\r\n"},            // the end of the input is N
      {"Y", false, "\r\n"},           // an answer cut off before its line end is none
      {"what\r\n\r\nY\n", true, "Are you sure (Y/N)?Are you sure (Y/N)?"},
  };
  for (const Case& c : cases) {
    TempDrive drive;
    drive.Write("vorlask.cfg", "cfg");
    RunResult r = RunVcmdWithInput(drive, "DEL *.*", c.input);
    EXPECT_EQ(r.out, kQuestion + c.out) << c.input;
    EXPECT_EQ(drive.Exists("vorlask.cfg"), !c.deleted) << c.input;
    EXPECT_EQ(r.code, c.deleted ? 0 : 1) << c.input;
  }
}

// The answer comes from the same input as the command lines, and no more of it is
// taken than the answer's line.
TEST(VcmdBinary, InteractiveDeleteAllTakesOneAnswerLine) {
  TempDrive drive;
  drive.Write("keep.txt", "k");
  drive.Write("in.txt", "DEL *.*\r\nn\r\nDIR /B KEEP.*\r\nEXIT\r\n");
  RunResult r = RunVcmdInteractive(drive, "in.txt");
  EXPECT_EQ(r.out,
            "C:\\>All files in directory will be deleted!\r\nAre you sure (Y/N)?\r\n"
            "C:\\>KEEP.TXT\r\n\r\nC:\\>");
  EXPECT_TRUE(drive.Exists("keep.txt"));
}

}  // namespace
}  // namespace vcmd_test

namespace vcmd_test {
namespace {

// The names in the drive's root, hidden ones included.
std::vector<std::string> RootNames(const TempDrive& drive) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(drive.root())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A file-size limit stands in for a full disk: a COPY that cannot be written whole
// keeps the file it would replace, reports the failure, and leaves no part copy.
TEST(VcmdBinary, CopyPastAFileSizeLimitKeepsTheOldTarget) {
  constexpr unsigned long kLimit = 4096;
  TempDrive drive;
  drive.Write("big.bin", std::string(65536, 'b'));
  drive.Write("small.txt", "fits");
  drive.Write("target.txt", "old target");
  drive.Write("all.dat", "old join");
  const std::vector<std::string> before = RootNames(drive);
  struct Case {
    const char* line;
    const char* kept;  // the file the copy would replace
    std::string old_contents;
  };
  const Case cases[] = {{"COPY BIG.BIN TARGET.TXT", "target.txt", "old target"},
                        {"COPY *.* ALL.DAT", "all.dat", "old join"},
                        {"COPY BIG.BIN NEW.TXT", "new.txt", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const RunResult r = RunVcmdLimited(drive, c.line, kLimit);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("Insufficient disk space\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("        0 file(s) copied\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(drive.Read(c.kept), c.old_contents);
    EXPECT_EQ(RootNames(drive), before);
  }
  // A copy within the limit replaces its target as before.
  const RunResult fits = RunVcmdLimited(drive, "COPY SMALL.TXT TARGET.TXT", kLimit);
  EXPECT_EQ(fits.out, "        1 file(s) copied\r\n");
  EXPECT_EQ(drive.Read("target.txt"), "fits");
  EXPECT_EQ(RootNames(drive), before);
}

// The output and exit code of the built vcmd run with one parameter, no drive set.
RunResult RunVcmdWithParameter(const std::string& parameter) {
  const char* build = std::getenv("VORLASK_BUILD_DIR");
  const std::string command = std::string(build ? build : ".") + "/vcmd " + parameter + " </dev/null 2>&1";
  RunResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) r.out.append(chunk, n);
  const int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// --help, -h and --version answer a sysop at a shell prompt; only as the first
// parameter, so a command line after /c may hold them as words.
TEST(VcmdBinary, HelpAndVersionAnswerAtTheShellPrompt) {
  const std::string usage(vcmd::VcmdUsageText());
  for (const char* word : {"--help", "-h"}) {
    SCOPED_TRACE(word);
    const RunResult r = RunVcmdWithParameter(word);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, usage);
  }
  const RunResult version = RunVcmdWithParameter("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "vcmd " VORLASK_PROJECT_VERSION "\n");
  EXPECT_NE(usage.find("/c"), std::string::npos);
  TempDrive drive;
  EXPECT_EQ(RunVcmd(drive, "ECHO --help").out, "--help\r\n");
}

}  // namespace
}  // namespace vcmd_test
