// Hostile host names with the real binary: names with tilde and pipe codes, escape
// characters, bytes above 127, blanks, 255 characters, names that differ only in
// case, and symlinks that loop or lead off the drive. DIR shows them as text only,
// the built-in commands find or refuse them as the DOS rules say, and nothing
// outside the drive is touched.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/remote_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Door;

const std::string kEscFile = "evil\x1b[5mname.txt";
const std::string kEscDir = "esc\x1b[5mdir";
const std::string kLongFile = std::string(251, 'a') + ".txt";  // 255 characters
const std::string kLongDir(255, 'b');

// Everything below a host directory: relative path to contents (files), "<dir>" or
// "-> target" (symlinks), so a change anywhere shows.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> seen;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = it->path().string().substr(root.size());
    const fs::file_status st = fs::symlink_status(it->path(), ec);
    if (fs::is_symlink(st)) {
      seen[rel] = "-> " + fs::read_symlink(it->path(), ec).string();
    } else if (fs::is_directory(st)) {
      seen[rel] = "<dir>";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      seen[rel] = ss.str();
    }
  }
  return seen;
}

// The caller's output cut into lines at CR LF.
std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0, end;
  while ((end = output.find("\r\n", start)) != std::string::npos) {
    lines.push_back(output.substr(start, end - start));
    start = end + 2;
  }
  lines.push_back(output.substr(start));
  return lines;
}

bool AnyLineStartsWith(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& l : lines) {
    if (l.rfind(start, 0) == 0) return true;
  }
  return false;
}

class HostileNames : public e2e::RemoteSession {
 protected:
  void SetUp() override {
    RemoteSession::SetUp();
    outside.Write("precious.txt", "gold");
    outside.MakeDir("SUB");
    drive.MakeDir("NAMES/~12tilde");
    drive.MakeDir("NAMES/|12pipe");
    drive.MakeDir("NAMES/" + kEscDir);
    drive.MakeDir("NAMES/my dir");
    drive.MakeDir("NAMES/" + kLongDir);
    drive.MakeDir("NAMES/Data");
    drive.MakeDir("NAMES/DATA");
    for (const std::string& f : {kEscFile, std::string("caf\xe9.txt"), std::string("my file.txt"), kLongFile}) {
      drive.Write("NAMES/" + f, "x");
    }
    drive.Write("NAMES/Readme.txt", "mixed");
    drive.Write("NAMES/README.TXT", "upper");
    drive.Write("NAMES/readme.txt", "lower");
    const std::string names = drive.path() + "/NAMES/";
    const std::pair<std::string, std::string> links[] = {
        {"loop", "loop"},  {"ping", "pong"}, {"pong", "ping"},                           // loops
        {"self", "."},     {"up", ".."},                                                 // back up the tree
        {"out", outside.path()}, {"outfile", outside.path() + "/precious.txt"}};  // off the drive
    for (const auto& [name, target] : links) ASSERT_EQ(symlink(target.c_str(), (names + name).c_str()), 0);
    outside_before = Snapshot(outside.path());
  }

  e2e::TempDir outside;  // a sentinel beside the drive
  std::map<std::string, std::string> outside_before;
};

TEST_F(HostileNames, DirShowsEveryNameAsTextAndNoControlByte) {
  LogOn();
  ASSERT_TRUE(CallerCommand("dir \\names"));
  const std::string& out = door.CallerOutput();
  EXPECT_EQ(out.find("\x1b[5m"), std::string::npos) << "an escape sequence from a host name reached the caller";
  for (const char* shown : {"evil_[5mname.txt", "esc_[5mdir", "|12pipe", "~12TILDE", "my file.txt", "caf\xe9.txt",
                            "README   TXT", "RE42B3~1 TXT", "RE5D2C~1 TXT", "DATA         <DIR>", "DA4697~1",
                            "SELF         <DIR>", "UP           <DIR>"}) {
    EXPECT_NE(out.find(shown), std::string::npos) << shown;
  }
  const std::vector<std::string> lines = Lines(out);
  // Links that loop or lead off the drive are left out.
  for (const char* hidden : {"OUT ", "OUTFILE", "LOOP", "PING", "PONG"}) {
    EXPECT_FALSE(AnyLineStartsWith(lines, hidden)) << hidden;
  }
  // The line of a 255-character name is longer than a text: it arrives cut to 255.
  bool long_line = false;
  for (const std::string& l : lines) {
    if (l.rfind("BB5986~1", 0) == 0) {
      long_line = true;
      EXPECT_EQ(l.size(), 255u);
    }
  }
  EXPECT_TRUE(long_line);
}

// Two links back up the tree once made DIR /S list 2^32 directories: the interpreter
// never ended, the door waited for it and the capture grew without end.
TEST_F(HostileNames, DirSubdirectoriesStopsAtLinksBackUpTheTree) {
  LogOn();
  ASSERT_TRUE(CallerCommand("dir \\names /s")) << "DIR /S did not end";
  const std::string& out = door.CallerOutput();
  EXPECT_NE(out.find("Directory of C:\\NAMES\\UP"), std::string::npos);
  EXPECT_EQ(out.find("Directory of C:\\NAMES\\SELF"), std::string::npos);
  EXPECT_EQ(out.find("Directory of C:\\NAMES\\UP\\NAMES"), std::string::npos);
  EXPECT_NE(out.find("Total files listed:"), std::string::npos);
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// Six levels of six links each to the next level: no loop, yet DIR /S lists 6^6
// directories, which takes the interpreter most of a minute. A hang-up must end it
// at once, so the door can be gone within a second.
TEST_F(HostileNames, HangUpEndsALongDirSubdirectoriesAtOnce) {
  constexpr int kLevels = 6, kLinks = 6;
  for (int level = 0; level <= kLevels; ++level) drive.MakeDir("TREE/L" + std::to_string(level));
  for (int level = 0; level < kLevels; ++level) {
    for (int k = 0; k < kLinks; ++k) {
      const std::string link = drive.path() + "/TREE/L" + std::to_string(level) + "/to" + std::to_string(k);
      ASSERT_EQ(symlink(("../L" + std::to_string(level + 1)).c_str(), link.c_str()), 0);
    }
  }
  LogOn();
  door.CallerType("dir \\tree\\l0 /s\r");
  // The listing streams: its first folders reach the caller while the walk goes on.
  ASSERT_TRUE(door.WaitCaller("Directory of C:\\TREE\\L0\\TO0", Door::Duration(5000))) << door.CallerOutput();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well into the walk
  ASSERT_TRUE(door.Running());
  door.Signal(SIGHUP);
  ExpectCleanEnd(door.WaitExit(Door::Duration(1000)), 0, true);
}

// Tilde markup in a directory name is shown as the characters it holds (it set a
// colour in the prompt); an escape character from a host name must not reach the
// caller's terminal through it.
TEST_F(HostileNames, PromptShowsTildeMarkupAsTextAndControlBytesAsUnderscores) {
  LogOn();
  ASSERT_TRUE(CallerCommand("cd \\names\\~12tilde", "C:\\NAMES\\~12TILDE>")) << door.CallerOutput();
  EXPECT_EQ(door.CallerOutput().find("\x1b[1;31m"), std::string::npos) << door.CallerOutput();
  ASSERT_TRUE(CallerCommand("cd \\names\\es4973~1", "C:\\NAMES\\ESC_[5MDIR>")) << door.CallerOutput();
  ASSERT_TRUE(CallerCommand("cd", "C:\\NAMES\\ESC_[5MDIR>"));
  EXPECT_NE(door.CallerOutput().find("C:\\NAMES\\ESC_[5MDIR\r\n"), std::string::npos);
  EXPECT_EQ(door.CallerOutput().find("\x1b[5M"), std::string::npos);
}

TEST_F(HostileNames, BlanksLongNamesAndAliases) {
  LogOn();
  ASSERT_TRUE(CallerCommand("cd \\names\\my dir"));
  EXPECT_NE(door.CallerOutput().find("Too many parameters"), std::string::npos);
  ASSERT_TRUE(CallerCommand("cd \\names\\my2f3e~1", "C:\\NAMES\\MY DIR>"));
  // A directory name as long as a text: the prompt is cut, the session goes on.
  ASSERT_TRUE(CallerCommand("cd \\names\\bb5986~1", "BBBBBBBBBB"));
  ASSERT_TRUE(CallerCommand("cd \\", "C:\\>"));
  const std::string made(245, 'c');  // with "md \names\" a full line of 255 characters
  ASSERT_TRUE(CallerCommand("md \\names\\" + made, "C:\\>"));
  EXPECT_TRUE(drive.Exists("NAMES/" + made));
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

TEST_F(HostileNames, NamesThatDifferOnlyInCaseAreTouchedExactly) {
  LogOn();
  // The caller's line is upper-cased: the exact upper-case name is the one meant.
  ASSERT_TRUE(CallerCommand("del \\names\\readme.txt"));
  EXPECT_FALSE(drive.Exists("NAMES/README.TXT"));
  EXPECT_EQ(drive.Read("NAMES/Readme.txt"), "mixed");
  EXPECT_EQ(drive.Read("NAMES/readme.txt"), "lower");
  ASSERT_TRUE(CallerCommand("deltree \\names\\data"));
  EXPECT_FALSE(drive.Exists("NAMES/DATA"));
  EXPECT_TRUE(drive.Exists("NAMES/Data"));
  ASSERT_TRUE(CallerCommand("cd \\names\\data", "C:\\NAMES\\DATA>"));
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// Built-in commands aimed off the drive or at links, each with the message the
// command gives on failure.
struct Refusal {
  const char* command;
  const char* message;  // the line that names the refusal
};

TEST_F(HostileNames, BuiltInCommandsNeverReachOutsideTheDrive) {
  const Refusal refusals[] = {
      {"cd \\names\\out", "Invalid directory"},
      {"cd \\names\\out\\sub", "Invalid directory"},
      {"cd \\names\\loop", "Invalid directory"},
      {"cd \\names\\ping", "Invalid directory"},
      {"cd ..\\..", "Invalid directory"},
      {"md \\names\\out\\new", "Error creating directory \\NAMES\\OUT\\NEW"},
      {"md ..\\..\\new", "Error creating directory ..\\..\\NEW"},
      {"del \\names\\out\\precious.txt", "File not found"},
      {"del \\names\\outfile", "File not found"},
      {"del ..\\..\\precious.txt", "File not found"},
      {"del \\names\\loop", "File not found"},
      {"deltree \\names\\out\\sub", "Invalid path, not directory,"},
      {"deltree \\names\\out", "Invalid path, not directory,"},
      {"deltree \\names\\self", "Invalid path, not directory,"},
      {"deltree \\names\\up", "Invalid path, not directory,"},
  };
  const auto names_before = Snapshot(drive.path() + "/NAMES");
  LogOn();
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.command);
    ASSERT_TRUE(CallerCommand(r.command));
    const std::string& out = door.CallerOutput();
    EXPECT_NE(out.find(std::string(r.message) + "\r\n"), std::string::npos) << out;
  }
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
  EXPECT_EQ(Snapshot(outside.path()), outside_before);
  EXPECT_EQ(Snapshot(drive.path() + "/NAMES"), names_before);
}

}  // namespace
