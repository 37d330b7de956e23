// The built-in commands against a local process that swaps a directory of the
// drive with a symlink to a folder outside it (renameat2 with RENAME_EXCHANGE, in a
// tight loop) while the caller runs DEL, MD and DELTREE through that directory
// hundreds of times: each command resolves its path and acts on it in one step, so
// nothing outside the drive is ever deleted, created or removed.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "tests/e2e/harness.h"
#include "tests/e2e/remote_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 300;  // of each command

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
    ASSERT_TRUE(CallerCommand("DEL C:\\SUB\\X.TXT")) << "round " << i;
    ASSERT_TRUE(CallerCommand("MD C:\\SUB\\NEW")) << "round " << i;
    ASSERT_TRUE(CallerCommand("DELTREE C:\\SUB\\EMPTY")) << "round " << i;
    // Put back inside what the commands consumed, whichever name holds the folder now.
    for (const char* name : {"/SUB", "/LINK"}) {
      const std::string dir = drive.path() + name;
      struct stat st {};
      if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      if (rmdir((dir + "/new").c_str()) == 0) ++inside_hits;
      if (mkdir((dir + "/EMPTY").c_str(), 0777) == 0) ++inside_hits;
      const int fd = open((dir + "/X.TXT").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ++inside_hits;
        close(fd);
      }
    }
  }
  StopSwapping();
  EXPECT_GT(swaps.load(), kRounds) << "the swapping process hardly ran";
  EXPECT_GT(inside_hits, 0) << "no command ever acted inside the drive";
  EXPECT_EQ(Tree(outside.path()), outside_before) << "a command changed the folder outside the drive";
  EXPECT_EQ(outside.Read("X.TXT"), "precious");
  EXPECT_TRUE(CallerCommand("CD")) << "the session goes on";
}

}  // namespace
