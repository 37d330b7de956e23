// DIR through a pipe, with the real binary: the folder is listed exactly as it is,
// read-only ones included, and nothing in it is created, changed or deleted, not
// even while a paged listing waits at its prompt.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/remote_session.h"

namespace {

using e2e::Door;
using e2e::kDoorPrompt;

constexpr const char* kAreaPrompt = "C:\\AREA>";

class DirPipe : public e2e::RemoteSession {
 protected:
  void SetUp() override {
    RemoteSession::SetUp();
    drive.Write("AREA/vorlask.tmp", "the caller's own file\r\n");
    drive.Write("AREA/vorlask.tm1", "the sysop's own file\r\n");
    drive.Write("AREA/game.zip", "zip");
    drive.MakeDir("AREA/OLD");
  }

  // The names and times of the folder's entries.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(drive.path() + "/AREA")) {
      names.insert(e.path().filename().string());
    }
    return names;
  }
  timespec Modified() const {
    struct stat st {};
    stat((drive.path() + "/AREA").c_str(), &st);
    return st.st_mtim;
  }

  // How many processes have pid as their parent.
  static int ChildrenOf(pid_t pid) {
    int children = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
      std::ifstream status(e.path() / "status");
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("PPid:", 0) == 0 && std::stol(line.substr(5)) == pid) ++children;
      }
    }
    return children;
  }

  // EXIT, and the door is gone with everything it started. (The fixture's own end
  // check takes any vorlask.tmp for a capture left behind: here they are the users'.)
  void ExitCleanly() {
    door.CallerType("exit\r");
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_TRUE(door.SysopTerminalIsCanonical());
    EXPECT_TRUE(door.NoProcessLeft()) << "a process the door started is still running";
  }

  // The caller's lines after the command's own, up to the prompt.
  std::string Listing() const {
    const std::string& out = const_cast<Door&>(door).CallerOutput();
    return out.substr(0, out.rfind(kAreaPrompt));
  }
};

// Each form lists exactly the folder's entries, the caller's vorlask.tmp and the
// sysop's vorlask.tm1 among them, the totals count what is shown, and no entry or
// time of the folder changes.
TEST_F(DirPipe, EveryFormListsExactlyTheFolderAndTouchesNothing) {
  const timespec before = Modified();
  const std::set<std::string> names = Names();
  LogOn();
  ASSERT_TRUE(CallerCommand("cd \\area", kAreaPrompt));
  ASSERT_TRUE(CallerCommand("dir /b", kAreaPrompt));
  for (const char* name : {"VORLASK.TMP", "VORLASK.TM1", "GAME.ZIP", "OLD"}) {
    EXPECT_NE(Listing().find(std::string("\r\n") + name + "\r\n"), std::string::npos) << name << Listing();
  }
  ASSERT_TRUE(CallerCommand("dir /w", kAreaPrompt));
  EXPECT_NE(Listing().find("VORLASK.TMP"), std::string::npos) << Listing();
  EXPECT_NE(Listing().find("[OLD]"), std::string::npos) << Listing();
  EXPECT_NE(Listing().find("6 file(s)"), std::string::npos) << "., .., OLD and the three files: " << Listing();
  ASSERT_TRUE(CallerCommand("dir", kAreaPrompt));
  EXPECT_NE(Listing().find("VORLASK  TMP            23"), std::string::npos) << Listing();
  EXPECT_NE(Listing().find("6 file(s)"), std::string::npos) << Listing();
  ASSERT_TRUE(CallerCommand("dir vorlask.tmp", kAreaPrompt));
  EXPECT_NE(Listing().find("1 file(s)"), std::string::npos) << Listing();
  ExitCleanly();
  EXPECT_EQ(drive.Read("AREA/vorlask.tmp"), "the caller's own file\r\n");
  EXPECT_EQ(drive.Read("AREA/vorlask.tm1"), "the sysop's own file\r\n");
  EXPECT_EQ(Names(), names);
  const timespec after = Modified();
  EXPECT_TRUE(before.tv_sec == after.tv_sec && before.tv_nsec == after.tv_nsec) << "the folder's time changed";
}

// A paged listing waiting at its prompt has put nothing in the folder; N there ends
// the interpreter, and no process of it is left.
TEST_F(DirPipe, NAtTheMorePromptEndsTheInterpreterAndNothingWasMade) {
  e2e::FillDirectory(drive, "AREA/MANY", 60);
  LogOn();
  ASSERT_TRUE(CallerCommand("cd \\area\\many", "C:\\AREA\\MANY>"));
  const std::set<std::string> before = Names();
  door.ForgetOutput();
  door.CallerType("dir /p\r");
  ASSERT_TRUE(door.WaitCaller("Press enter to continue...")) << door.CallerOutput();
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(std::filesystem::directory_iterator(drive.path() + "/AREA/MANY")->path().filename().string().find("vorlask"),
            std::string::npos);
  door.CallerType("n");
  ASSERT_TRUE(door.WaitCaller("C:\\AREA\\MANY>")) << door.CallerOutput();
  EXPECT_EQ(ChildrenOf(door.pid()), 0) << "the interpreter is still running";
  ExitCleanly();
}

// A file area on a read-only mount lists, as a BBS's file areas are read-only to
// the door. Needs the right to mount (CI runs as root).
TEST_F(DirPipe, AReadOnlyMountLists) {
  const std::string area = drive.path() + "/AREA";
  if (mount(area.c_str(), area.c_str(), nullptr, MS_BIND, nullptr) != 0) GTEST_SKIP() << "no right to mount";
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{area};
  ASSERT_EQ(mount(nullptr, area.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
  ASSERT_NE(access((area + "/x").c_str(), F_OK), 0);
  LogOn();
  ASSERT_TRUE(CallerCommand("cd \\area", kAreaPrompt));
  ASSERT_TRUE(CallerCommand("dir", kAreaPrompt));
  EXPECT_NE(Listing().find("GAME     ZIP             3"), std::string::npos) << Listing();
  EXPECT_NE(Listing().find("bytes free"), std::string::npos) << Listing();
  ExitCleanly();
}

}  // namespace
