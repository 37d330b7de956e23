// DIR /S as a reader on a pipe takes it: each folder's block handed on before the
// next folder is read (in process, the walk held in the output's flush; and the
// built binary with a reader that holds its pipe full), a reader that goes ending
// the walk at once and quietly, and, counted in the binary's system calls by
// strace, each folder read once and each entry looked at once at most.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/vcmd/vcmd_drive.h"
#include "vcmd/internal_commands.h"
#include "vcmd/interpreter.h"

namespace vcmd {
namespace {

// An output that collects the text and runs a step at every flush, where DIR hands
// a finished folder on; once told to fail it reports a failed write, as a pipe
// whose reader has gone does, and keeps nothing written after that.
class HeldOutput final : public Output {
 public:
  void Write(std::string_view bytes) override {
    if (failed_) {
      ++writes_after_failure;
    } else {
      text.append(bytes);
    }
  }
  void Flush() override {
    ++flushes;
    if (on_flush) on_flush(flushes);
  }
  bool Failed() const override { return failed_; }
  void Fail() { failed_ = true; }

  std::function<void(int)> on_flush;  // given the flush's number, from 1
  std::string text;
  int flushes = 0;
  int writes_after_failure = 0;

 private:
  bool failed_ = false;
};

// How many times needle occurs in text.
std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

class DirStream : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(platform::dos::InitDrives("C=" + drive.root(), error)) << error;
    drive.Write("a.txt", "1");
    drive.Write("sub1/b.txt", "22");
    drive.MakeDir("sub2");
  }

  vcmd_test::TempDrive drive;
  Interpreter in;
  HeldOutput out;
};

TEST_F(DirStream, EachFolderIsHandedOnBeforeTheNextIsRead) {
  // While the first flush holds the walk, only the first folder is out; a file
  // made in every other folder then is listed there. DIR gathered the whole tree
  // before writing anything, so its first flush came after every folder was read.
  std::string at_first_flush;
  out.on_flush = [&](int n) {
    if (n != 1) return;
    at_first_flush = out.text;
    drive.Write("sub1/late.txt", "333");
    drive.Write("sub2/late.txt", "333");
  };
  EXPECT_EQ(DirCommand(in, "/S", out), 0);
  EXPECT_NE(at_first_flush.find(" Directory of C:\\\r\n"), std::string::npos) << at_first_flush;
  EXPECT_EQ(at_first_flush.find(" Directory of C:\\SUB"), std::string::npos) << at_first_flush;
  EXPECT_EQ(Count(out.text, "\r\nLATE     TXT             3 "), 2u) << out.text;
  EXPECT_GE(out.flushes, 3);
  // The root: A.TXT and the two folders; SUB1: . .. B.TXT LATE.TXT; SUB2: . .. LATE.TXT.
  EXPECT_NE(out.text.find("Total files listed:\r\n       10 file(s)              9 bytes\r\n"), std::string::npos)
      << out.text;
}

TEST_F(DirStream, AReaderThatGoesEndsTheWalk) {
  // The first folder's flush fails: nothing more is read or written, not even the
  // end of the listing.
  out.on_flush = [&](int n) {
    if (n == 1) out.Fail();
  };
  EXPECT_EQ(DirCommand(in, "/S", out), 1);
  EXPECT_EQ(out.flushes, 1);
  EXPECT_EQ(out.writes_after_failure, 0);
  EXPECT_EQ(out.text.find(" Directory of C:\\SUB"), std::string::npos) << out.text;
}

TEST_F(DirStream, TheBareFormLooksAtEntriesWhereItsFilterOrOrderNeedsTo) {
  // The bare form goes by the read's entry types alone unless the read-only bit,
  // sizes or times are asked for; then every entry is looked at as the long form does.
  drive.Write("big.txt", std::string(300, 'x'));
  drive.Write("ro.txt", std::string(20, 'r'));
  drive.MakeReadOnly("ro.txt");
  const std::pair<const char*, const char*> cases[] = {
      {"/B /ON", "A.TXT\r\nBIG.TXT\r\nRO.TXT\r\nSUB1\r\nSUB2\r\n"},
      {"/B /A:R", "RO.TXT\r\n"},
      {"/B /ON /A:-R-D", "A.TXT\r\nBIG.TXT\r\n"},
      {"/B /O:-S /A:-D", "BIG.TXT\r\nRO.TXT\r\nA.TXT\r\n"},
      {"/B /S /ON /A:-D", "C:\\A.TXT\r\nC:\\BIG.TXT\r\nC:\\RO.TXT\r\nC:\\SUB1\\B.TXT\r\n"},
  };
  for (const auto& [switches, listing] : cases) {
    HeldOutput bare;
    DirCommand(in, switches, bare);
    EXPECT_EQ(bare.text, listing) << switches;
  }
}

}  // namespace
}  // namespace vcmd

namespace vcmd_test {
namespace {

// More files in the first folder than the reader's pipe and the interpreter's
// output buffer hold together, so its block cannot be all written before the
// reader reads.
constexpr int kFilesBeyondThePipe = 2000;
constexpr int kSmallPipe = 4096;
constexpr int kWaitMs = 10000;

// Waits until fd has something to read; false after kWaitMs.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, kWaitMs) == 1;
}

// Everything left to read from fd, which is closed.
std::string ReadToEnd(int fd) {
  std::string text;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// The exit status of pid, which is killed if it has not ended within kWaitMs.
int ExitWithin(int pid) {
  int status = 0;
  for (int i = 0; i < kWaitMs / 10 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10'000);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pipe of the smallest size, as a reader that has not read yet holds it full.
bool SmallPipe(int fds[2]) {
  return pipe2(fds, O_CLOEXEC) == 0 && fcntl(fds[1], F_SETPIPE_SZ, kSmallPipe) >= 0;
}

TEST(VcmdDirOnAPipe, TheListingComesAsItIsMadeAndEndsWithItsReader) {
  TempDrive drive;
  for (int i = 0; i < kFilesBeyondThePipe; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    drive.Write(name, "x");
  }
  drive.MakeDir("zlate");

  // A reader that holds the pipe: the first bytes come while the interpreter is
  // still writing the first folder, so a file made now is found in the next one.
  int out[2];
  ASSERT_TRUE(SmallPipe(out));
  int pid = StartVcmd(drive, "DIR /S", out[1]);
  close(out[1]);
  ASSERT_TRUE(Readable(out[0]));
  drive.Write("zlate/late.txt", "late");
  const std::string listing = ReadToEnd(out[0]);
  EXPECT_EQ(ExitWithin(pid), 0);
  EXPECT_NE(listing.find(" Directory of C:\\ZLATE\r\n"), std::string::npos);
  EXPECT_NE(listing.find("\r\nLATE     TXT             4 "), std::string::npos);
  EXPECT_NE(listing.find("Total files listed:\r\n     2004 file(s)          2,004 bytes\r\n"), std::string::npos);

  // A reader that goes after the first bytes: the interpreter ends, with nothing
  // on its error stream.
  int err[2];
  ASSERT_TRUE(SmallPipe(out));
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  pid = StartVcmd(drive, "DIR /S", out[1], err[1]);
  close(out[1]);
  close(err[1]);
  ASSERT_TRUE(Readable(out[0]));
  close(out[0]);
  EXPECT_EQ(ExitWithin(pid), 1);
  EXPECT_EQ(ReadToEnd(err[0]), "");
}

// The calls strace shows of a traced run, each line as it wrote it.
std::vector<std::string> TracedLines(const std::string& trace_file) {
  std::vector<std::string> lines;
  std::ifstream f(trace_file);
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  std::remove(trace_file.c_str());
  return lines;
}

// The folder reads that gave entries: getdents64 calls with a result above 0.
int FolderReads(const std::vector<std::string>& lines) {
  int reads = 0;
  for (const std::string& l : lines)
    if (l.starts_with("getdents64(") && !l.ends_with(" = 0")) ++reads;
  return reads;
}

// For each name a status call asked about (stat, lstat, newfstatat, statx with a
// path; a descriptor's own status, with an empty path, is not counted), how often.
std::map<std::string, int> StatusLooks(const std::vector<std::string>& lines) {
  std::map<std::string, int> looks;
  for (const std::string& l : lines) {
    const bool status = l.rfind("stat", 0) == 0 || l.rfind("lstat", 0) == 0 || l.rfind("newfstatat", 0) == 0;
    const std::size_t open = l.find('"'), close = open == std::string::npos ? open : l.find('"', open + 1);
    if (!status || close == std::string::npos || close == open + 1) continue;
    ++looks[l.substr(open + 1, close - open - 1)];
  }
  return looks;
}

TEST(VcmdDirCalls, EachFolderIsReadOnceAndEachEntryLookedAtOnce) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  TempDrive drive;
  drive.Write("a/y.txt", "y");
  drive.Write("a/Long File Name.txt", "l");
  drive.Write("a/deep/z.txt", "z");
  drive.Write("b/w.txt", "w");
  std::filesystem::create_directory_symlink("../b", drive.At("a/lb"));
  const std::string trace =
      (std::filesystem::temp_directory_path() / ("vcmd-dir-calls-" + std::to_string(getpid()) + ".trace")).string();
  const std::string calls = "getdents64,stat,lstat,newfstatat,statx,openat";

  // The listing of A, A\DEEP and A\LB (the folder B through the link): one read a
  // folder, every entry looked at once, the time zone loaded once.
  RunResult r = RunVcmdTraced(drive, "DIR /S A", calls, trace);
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_NE(r.out.find(" Directory of C:\\A\\LB\r\n"), std::string::npos) << r.out;
  std::vector<std::string> lines = TracedLines(trace);
  EXPECT_EQ(FolderReads(lines), 3);
  const std::map<std::string, int> looks = StatusLooks(lines);
  for (const char* name : {"y.txt", "Long File Name.txt", "deep", "lb", "z.txt", "w.txt"}) {
    const auto found = looks.find(name);
    EXPECT_EQ(found == looks.end() ? 0 : found->second, 1) << name;
  }
  int zone_opens = 0;
  for (const std::string& l : lines) zone_opens += l.find("\"/etc/localtime\"") != std::string::npos;
  EXPECT_LE(zone_opens, 1);

  // The bare form needs no status of a plain file or folder: the read's types say
  // enough. Only the link is looked at, to see where it leads.
  r = RunVcmdTraced(drive, "DIR /S /B A", calls, trace);
  ASSERT_EQ(r.code, 0) << r.out;
  lines = TracedLines(trace);
  EXPECT_EQ(FolderReads(lines), 3);
  const std::map<std::string, int> bare_looks = StatusLooks(lines);
  for (const char* name : {"y.txt", "Long File Name.txt", "deep", "z.txt", "w.txt"})
    EXPECT_EQ(bare_looks.count(name), 0u) << name;
  EXPECT_EQ(bare_looks.count("lb") ? bare_looks.at("lb") : 0, 1);
}

}  // namespace
}  // namespace vcmd_test
