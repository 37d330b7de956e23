// The built-in commands against a local process that swaps a directory of the
// drive with a symlink to a folder outside it (renameat2 with RENAME_EXCHANGE, in a
// tight loop) while the caller runs DEL, MD and DELTREE through that directory
// hundreds of times: each command resolves its path and acts on it in one step, so
// nothing outside the drive is ever deleted, created or removed.
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "tests/e2e/harness.h"
#include "tests/e2e/remote_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 300;  // of each command
constexpr int kNoFilter = 100;  // the child's code when the seccomp filter cannot be set up

// Everything below a directory as relative names, folders marked with a slash.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> seen;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const bool dir = fs::is_directory(fs::symlink_status(it->path(), ec));
    seen.insert(it->path().string().substr(root.size()) + (dir ? "/" : ""));
  }
  return seen;
}

class PathRace : public e2e::RemoteSession {
 protected:
  void SetUp() override {
    RemoteSession::SetUp();
    // The sentinel holds what every command names, so a command that escapes
    // through the swapped link finds something to act on.
    outside.Write("X.TXT", "precious");
    outside.Write("x.txt", "precious");
    outside.MakeDir("EMPTY");
    outside.MakeDir("empty");
    drive.MakeDir("SUB/EMPTY");
    drive.Write("SUB/X.TXT", "inside");
    ASSERT_EQ(symlink(outside.path().c_str(), (drive.path() + "/LINK").c_str()), 0);
    outside_before = Tree(outside.path());
  }

  // Swaps C:\SUB and C:\LINK until told to stop; the number of swaps made.
  void StartSwapping() {
    swapper = std::thread([this] {
      const std::string sub = drive.path() + "/SUB", link = drive.path() + "/LINK";
      while (!stop.load()) {
        if (renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) swaps.fetch_add(1);
      }
    });
  }

  void StopSwapping() {
    stop.store(true);
    if (swapper.joinable()) swapper.join();
  }

  void TearDown() override { StopSwapping(); }

  e2e::TempDir outside;  // a sentinel beside the drive
  std::set<std::string> outside_before;
  std::thread swapper;
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
};

TEST_F(PathRace, SwappedDirectoryNeverTakesACommandOutsideTheDrive) {
  LogOn();
  StartSwapping();
  int inside_hits = 0;  // commands that acted inside the drive: the race was really run
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_TRUE(CallerCommand("DEL C:\\SUB\\X.TXT")) << "round " << i << door.CallerOutput();
    ASSERT_TRUE(CallerCommand("MD C:\\SUB\\NEW")) << "round " << i << door.CallerOutput();
    ASSERT_TRUE(CallerCommand("DELTREE C:\\SUB\\EMPTY")) << "round " << i << door.CallerOutput();
    // Put back inside what the commands consumed, in whichever name holds the real
    // folder now: through its descriptor, so that this never touches the sentinel.
    for (const char* name : {"/SUB", "/LINK"}) {
      const int dir = open((drive.path() + name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (dir < 0) continue;  // the link
      if (unlinkat(dir, "new", AT_REMOVEDIR) == 0) ++inside_hits;
      if (mkdirat(dir, "EMPTY", 0777) == 0) ++inside_hits;
      const int fd = openat(dir, "X.TXT", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ++inside_hits;
        close(fd);
      }
      close(dir);
    }
  }
  StopSwapping();
  EXPECT_GT(swaps.load(), kRounds) << "the swapping process hardly ran";
  EXPECT_GT(inside_hits, 0) << "no command ever acted inside the drive";
  EXPECT_EQ(Tree(outside.path()), outside_before) << "a command changed the folder outside the drive";
  EXPECT_EQ(outside.Read("X.TXT"), "precious");
  EXPECT_TRUE(CallerCommand("CD")) << "the session goes on";
}

// Makes openat2 fail with ENOSYS in this process and what it starts, as on a
// kernel older than 5.6; false when the filter cannot be installed.
bool HideOpenat2() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A kernel without openat2 cannot keep paths beneath a drive's root: the door
// refuses to start with a set-up error that says so, rather than run unguarded.
TEST(PathRaceKernel, WithoutOpenat2TheDoorRefusesToStart) {
  const e2e::TempDir drive;
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  e2e::Options options;
  options.args = {"/L"};
  options.working_directory = drive.path();
  options.headless = true;
  options.base_env = {"PATH=/usr/bin:/bin"};
  options.env = {{"VORLASK_DRIVES", "C=" + drive.path()}, {"VORLASK_CONSOLE", "none"}};
  options.descriptors = {{2, err[1]}};
  options.before_exec = [] {
    if (!HideOpenat2()) _exit(kNoFilter);
  };
  e2e::Door door;
  const bool started = door.Start(options);
  close(err[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; started && (n = read(err[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(n));
  }
  close(err[0]);
  ASSERT_TRUE(started);
  const int exit_code = door.WaitExit();
  if (exit_code == kNoFilter) GTEST_SKIP() << "this kernel offers no seccomp filter";
  EXPECT_EQ(exit_code, 1) << said;
  EXPECT_NE(said.find("VORLASK_DRIVES: this kernel cannot open paths beneath a drive's root (openat2"),
            std::string::npos)
      << said;
}

}  // namespace
