// Where the monitor socket goes and the rules for its folder: off, a path given, the
// default folders; a folder open to others or owned by someone else refused; a
// killed node's socket replaced, a live one or another kind of file left alone.
#include "platform/monitor/socket_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace platform::monitor;

// Owns a fresh folder for one test: the destructor removes it with whatever the test left inside,
// sockets and links included.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the unique suffix over the X characters, so this has to be a writable array
    // and not a pointer to the literal.
    char name[] = "/tmp/vorlask-monitor-test-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  std::string path;
};

TEST(SocketChoice, TheSettingOrTheDefaultFolder) {
  const struct {
    const char* setting;
    const char* xdg;
    bool off;
    const char* path;
    const char* folder;
  } cases[] = {
      {"off", "/run/user/1000", true, "", ""},
      {"/srv/bbs/node.sock", "/run/user/1000", false, "/srv/bbs/node.sock", ""},
      {"", "/run/user/1000", false, "/run/user/1000/vorlask/node4.sock", "/run/user/1000/vorlask"},
      {"", "", false, "/tmp/vorlask-1000/node4.sock", "/tmp/vorlask-1000"},
      {"", "relative", false, "/tmp/vorlask-1000/node4.sock", "/tmp/vorlask-1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + c.xdg);
    // User 1000 and node 4 are passed in, so the expected paths don't depend on who runs the test.
    // A relative folder counts as none: "relative" gives /tmp/vorlask-1000/node4.sock, just as ""
    // does. The folder stays empty when the setting names the path itself.
    const SocketChoice choice = ChooseSocket(c.setting, c.xdg, 1000, 4);
    EXPECT_EQ(choice.off, c.off);
    EXPECT_EQ(choice.path, c.path);
    EXPECT_EQ(choice.folder, c.folder);
  }
}

TEST(SocketFolder, IsMadePrivateAndRefusedWhenOpenOrSomeoneElses) {
  TempFolder temp;
  const std::string folder = temp.path + "/vorlask";
  std::string error;
  ASSERT_TRUE(PrepareSocketFolder(folder, geteuid(), error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits, leaving only the permissions to compare.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(PrepareSocketFolder(folder, geteuid(), error)) << "an existing private folder is fine";

  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  EXPECT_FALSE(PrepareSocketFolder(folder, geteuid(), error));
  EXPECT_NE(error.find("open to others (mode 0755)"), std::string::npos) << error;

  // The mode goes back to 0700 first, so only the owner can cause the next refusal. Passing
  // geteuid() + 1 makes the folder look like someone else's without needing root.
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  EXPECT_FALSE(PrepareSocketFolder(folder, geteuid() + 1, error)) << "not this user's";
  EXPECT_NE(error.find("not by this user"), std::string::npos) << error;

  // The link's target is private and this user's again, so a check that followed the link would
  // accept it.
  const std::string link = temp.path + "/link";
  ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
  EXPECT_FALSE(PrepareSocketFolder(link, geteuid(), error)) << "a link to a folder is no folder";
}

TEST(SocketFolder, AFolderAnotherUserOwnsIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  TempFolder temp;
  const std::string folder = temp.path + "/vorlask";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_FALSE(PrepareSocketFolder(folder, 0, error));
  EXPECT_NE(error.find("owned by user 65534"), std::string::npos) << error;
}

TEST(ListeningSocket, IsPrivateAndReplacesOnlyAStaleSocket) {
  TempFolder temp;
  const std::string path = temp.path + "/node1.sock";
  std::string error;
  int first = ListenAt(path, error);
  ASSERT_GE(first, 0) << error;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Close-on-exec keeps the listening socket out of programs the process starts.
  EXPECT_TRUE(fcntl(first, F_GETFD) & FD_CLOEXEC);

  EXPECT_LT(ListenAt(path, error), 0) << "a live node's socket stays";
  EXPECT_NE(error.find("another running node"), std::string::npos) << error;

  // Closing a Unix socket doesn't remove its path, so this leaves what a killed node leaves: a
  // file with nobody listening behind it.
  close(first);  // the node is killed: its socket file stays behind
  ASSERT_EQ(access(path.c_str(), F_OK), 0);
  const int second = ListenAt(path, error);
  ASSERT_GE(second, 0) << error;
  // Nothing calls accept here: a connection succeeds as soon as it is queued on a listening
  // socket.
  const int reader = ConnectTo(path);
  EXPECT_GE(reader, 0) << "the new socket listens";
  close(reader);
  close(second);

  const std::string file = temp.path + "/plain";
  FILE* f = fopen(file.c_str(), "w");
  fclose(f);
  EXPECT_LT(ListenAt(file, error), 0);
  EXPECT_NE(error.find("not a socket"), std::string::npos) << error;
  EXPECT_EQ(access(file.c_str(), F_OK), 0) << "another kind of file is never removed";

  // A Unix socket address holds a path of little more than 100 bytes, so the 120-character name
  // alone is past it.
  EXPECT_LT(ListenAt(temp.path + "/" + std::string(120, 'x'), error), 0);
  EXPECT_NE(error.find("too long"), std::string::npos) << error;
}

}  // namespace
