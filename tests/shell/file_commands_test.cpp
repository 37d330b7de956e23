// CD, MD, DELTREE, DEL and the drive change on a temporary drive C (with a drive D),
// and attempts to leave a drive through them.
#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "shell/command_handlers.h"
#include "shell/shell.h"
#include "tests/shell/shell_fixture.h"

namespace shell_testing {
namespace {

class DirCommandsTest : public ShellFixture {
 protected:
  // Builds the same small tree for each test. The host names are lower case while the commands
  // name them in upper case, so every row that finds one also depends on the lookup ignoring case.
  DirCommandsTest() {
    fs::create_directories(OnC("doors/deep/er/still"));
    fs::create_directory(OnC("full"));
    WriteHostFile(OnC("full/keep.txt"), "x");
    fs::create_directory(OnC("empty"));
    WriteHostFile(OnC("notes.txt"), "notes");
    WriteHostFile(OnC("ro.txt"), "read only");
    // On the host, removing a file depends on its folder's permissions and not on the file's own,
    // so DEL has to look at the file's mode itself to refuse this one.
    fs::permissions(OnC("ro.txt"), fs::perms(0444));
    fs::create_directory(OnD("games"));
    StartRemotePlainSession();
  }
  // Runs one normalised line in directory start (both drives at their roots
  // otherwise) and returns what the caller got.
  std::string Run(const char* start, const char* line) {
    // Each drive keeps its own current directory, so both are reset before the start directory is
    // set. Without this, the row "CD D:\GAMES" would leave D there and the later row "D:" would
    // end in D:\GAMES instead of D:\.
    EXPECT_EQ(platform::dos::ChangeDirectory("D:\\"), platform::dos::kOk);
    EXPECT_EQ(platform::dos::ChangeDirectory("C:\\"), platform::dos::kOk);
    EXPECT_EQ(platform::dos::ChangeDirectory(start), platform::dos::kOk) << start;
    fossil.output.clear();
    EXPECT_FALSE(shell::DispatchCommand(line));
    return fossil.output;
  }
  // Whether the host working directory is inside drive C's or D's root.
  bool InsideADrive() const {
    // rfind with position 0 can match only at the start, which makes this a prefix test on the
    // host path.
    const std::string cwd = fs::current_path().string();
    return cwd.rfind(c_root.string(), 0) == 0 || cwd.rfind(d_root.string(), 0) == 0;
  }
};

constexpr char kNotRemoved[] = "Invalid path, not directory,\r\nor directory not empty\r\n\r\n";

struct CommandCase {
  const char* name;
  const char* start;  // current directory before
  const char* line;   // normalised command line
  const char* caller;
  const char* after;  // current directory of the current drive after
};

TEST_F(DirCommandsTest, CommandsReportAndChangeAsTheTableSays) {
  const CommandCase cases[] = {
      {"CD alone shows the directory", "C:\\DOORS", "CD", "C:\\DOORS\r\n\r\n", "C:\\DOORS"},
      {"CD alone at a root", "C:\\", "CD", "C:\\\r\n\r\n", "C:\\"},
      {"CD into a subdirectory", "C:\\", "CD DOORS", "", "C:\\DOORS"},
      {"CD with the word glued on", "C:\\", "CDDOORS", "", "C:\\DOORS"},
      {"CD .. goes to the parent", "C:\\DOORS\\DEEP", "CD ..", "", "C:\\DOORS"},
      {"CD .. at a root", "C:\\", "CD ..", "Invalid directory\r\n\r\n", "C:\\"},
      {"CD \\ to the root", "C:\\DOORS\\DEEP", "CD \\", "", "C:\\"},
      {"CD with a blank", "C:\\", "CD DOORS DEEP", "Too many parameters\r\n\r\n", "C:\\"},
      {"CD with trailing blanks trimmed", "C:\\", "CD   DOORS", "", "C:\\DOORS"},
      {"CD to a missing directory", "C:\\", "CD NOWHERE", "Invalid directory\r\n\r\n", "C:\\"},
      {"CD to a plain file", "C:\\", "CD NOTES.TXT", "Invalid directory\r\n\r\n", "C:\\"},
      {"CD with a wildcard that matches", "C:\\", "CD DOO*", "Invalid directory\r\n\r\n", "C:\\"},
      {"CD to another drive makes it current", "C:\\", "CD D:\\GAMES", "", "D:\\GAMES"},
      // A drive alone was searched for as a directory: "Invalid directory".
      {"CD X: shows that drive's directory", "D:\\GAMES", "CD C:", "C:\\\r\n\r\n", "D:\\GAMES"},
      {"CD X: of an unmapped drive", "C:\\DOORS", "CD E:", "Invalid drive specification\r\n\r\n", "C:\\DOORS"},
      {"CD to a path on an unmapped drive", "C:\\", "CD E:\\X", "Invalid drive specification\r\n\r\n", "C:\\"},
      {"MD of a new name", "C:\\", "MD NEWDIR", "\r\n", "C:\\"},
      {"MD of an existing name", "C:\\", "MD DOORS", "Error creating directory DOORS\r\n\r\n", "C:\\"},
      // Only the word and one blank are cut: the name keeps its leading blank.
      {"MD with two blanks", "C:\\", "MD  NEW", "Error creating directory  NEW\r\n\r\n", "C:\\"},
      // A DELTREE that removed nothing wrote only blank lines.
      {"DELTREE of a directory with files", "C:\\", "DELTREE FULL", kNotRemoved, "C:\\"},
      {"DELTREE of a missing name", "C:\\", "DELTREE NOWHERE", kNotRemoved, "C:\\"},
      {"DELTREE of a file", "C:\\", "DELTREE NOTES.TXT", kNotRemoved, "C:\\"},
      {"DELTREE of an empty directory", "C:\\", "DELTREE EMPTY", "\r\n", "C:\\"},
      {"DEL of a file", "C:\\", "DEL NOTES.TXT", "\r\n", "C:\\"},
      {"DEL of a missing file", "C:\\", "DEL MISSING.TXT", "File not found\r\n\r\n", "C:\\"},
      {"DEL of a read-only file", "C:\\", "DEL RO.TXT", "File not found\r\n\r\n", "C:\\"},
      {"drive change", "C:\\", "D:", "", "D:\\"},
      {"drive change with a path", "C:\\", "D:\\GAMES", "", "D:\\GAMES"},
      {"a drive that is not there", "C:\\DOORS", "Q:", "Invalid drive specification\r\n\r\n", "C:\\DOORS"},
      {"a missing directory on a good drive", "D:\\", "C:\\NOWHERE", "Invalid drive specification\r\n\r\n", "C:\\"},
  };
  for (const CommandCase& c : cases) {
    EXPECT_EQ(Run(c.start, c.line), c.caller) << c.name;
    EXPECT_EQ(CurrentDosDirectory(), c.after) << c.name;
  }
}

// The current folder removed under the node (by another node, say): the next
// command that needs it moves to the nearest folder that still exists, says
// "Invalid directory" once and runs no further; VER and CLS need no folder.
TEST_F(DirCommandsTest, AFolderRemovedUnderTheNodeGivesWayOnceToTheNearestThatExists) {
  const struct {
    const char* line;
    const char* caller;
  } lines[] = {{"CD ..", "Invalid directory\r\n\r\n"}, {"DIR", "Invalid directory\r\n\r\n"},
               {"MD NEW", "Invalid directory\r\n\r\n"}, {"VER", nullptr}};
  for (const auto& l : lines) {
    SCOPED_TRACE(l.line);
    fs::create_directories(OnC("doors/deep/er/still"));
    Run("C:\\DOORS\\DEEP\\ER", "CD STILL");
    fs::remove_all(OnC("doors/deep"));
    fossil.output.clear();
    EXPECT_FALSE(shell::DispatchCommand(l.line));
    if (l.caller == nullptr) {
      EXPECT_EQ(CurrentDosDirectory(), "C:\\DOORS\\DEEP\\ER\\STILL") << "nothing looked for the folder";
      EXPECT_EQ(fossil.output.find("Invalid directory"), std::string::npos);
      continue;
    }
    EXPECT_EQ(fossil.output, l.caller);
    EXPECT_EQ(CurrentDosDirectory(), "C:\\DOORS");
    EXPECT_FALSE(fs::exists(OnC("doors/new"))) << "the command itself did not run";
    fossil.output.clear();
    EXPECT_FALSE(shell::DispatchCommand("CD"));
    EXPECT_EQ(fossil.output, "C:\\DOORS\r\n\r\n") << "said once";
  }
}

// Checks the disk, since the replies alone say little: DELTREE answers with two line ends for
// FULL, which stays with its file, and with one for EMPTY, which goes.
TEST_F(DirCommandsTest, FileCommandsChangeTheDrive) {
  Run("C:\\", "MD NEWDIR");
  EXPECT_TRUE(fs::is_directory(OnC("newdir")));
  Run("C:\\", "DELTREE FULL");
  EXPECT_TRUE(fs::exists(OnC("full/keep.txt")));
  Run("C:\\", "DELTREE EMPTY");
  EXPECT_FALSE(fs::exists(OnC("empty")));
  Run("C:\\", "DEL NOTES.TXT");
  EXPECT_FALSE(fs::exists(OnC("notes.txt")));
  Run("C:\\", "DEL RO.TXT");
  EXPECT_TRUE(fs::exists(OnC("ro.txt")));
}

// CD X: shows the drive's own current directory, and the current drive stays.
TEST_F(DirCommandsTest, CdOfADriveAloneShowsItsDirectory) {
  ASSERT_EQ(platform::dos::ChangeDirectory("D:\\GAMES"), platform::dos::kOk);
  ASSERT_EQ(platform::dos::ChangeDirectory("C:\\DOORS"), platform::dos::kOk);
  fossil.output.clear();
  shell::DispatchCommand("CD D:");
  EXPECT_EQ(fossil.output, "D:\\GAMES\r\n\r\n");
  EXPECT_EQ(CurrentDosDirectory(), "C:\\DOORS");
}

// Names acted as markup: an alias's "~1" was taken as a code, and a folder named
// with codes forged colours and lines in the prompt and in every message that
// names it. Each name now shows as the characters it holds.
TEST_F(DirCommandsTest, NamesHoldingMarkupShowAsTheyAre) {
  StartRemoteAnsiSession();
  const struct {
    const char* host;  // folder made on the host
    const char* dos;   // the name DOS shows for it
  } names[] = {
      {"~04~crx", "~04~CRX"}, {"progra~1", "PROGRA~1"}, {"a~1b", "A~1B"},
      {"x~", "X~"},           {"~cr~Cr", "~CR~CR"},          {"~~07", "~~07"},
  };
  for (const auto& n : names) {
    fs::create_directory(OnC(n.host));
    const std::string dir = std::string("C:\\") + n.dos;
    ASSERT_EQ(platform::dos::ChangeDirectory(common::Text(dir)), platform::dos::kOk) << n.host;
    fossil.output.clear();
    shell::ShowPrompt();
    shell::DispatchCommand("CD");
    shell::DispatchCommand("CD C:");
    // Colour 7 set once for each; nothing else but the name and the line ends.
    const std::string sgr = "\x1b[0;37m";
    EXPECT_EQ(fossil.output, sgr + dir + ">" + sgr + dir + "\r\n\r\n" + sgr + dir + "\r\n\r\n") << n.host;
  }
  ASSERT_EQ(platform::dos::ChangeDirectory("C:\\"), platform::dos::kOk);
  fossil.output.clear();
  shell::DispatchCommand("MD ~01~CR~CRC:\\>FAKE");
  EXPECT_EQ(fossil.output, "\x1b[0;37mError creating directory ~01~CR~CRC:\\>FAKE\r\n\r\n");
}

TEST_F(DirCommandsTest, NoCommandLeadsOutOfTheDrive) {
  const fs::path outside = scratch / "outside";
  fs::create_directory(outside);
  // The link's name lies inside drive C but its target doesn't, so looking at the typed path alone
  // would not show that OUT leads away.
  fs::create_directory_symlink(outside, OnC("doors/out"));
  const struct {
    const char* start;
    const char* line;
  } attempts[] = {
      {"C:\\DOORS\\DEEP\\ER\\STILL", "CD ..\\..\\..\\..\\.."},
      {"C:\\DOORS\\DEEP\\ER\\STILL", "CD ..\\..\\..\\..\\..\\.."},
      {"C:\\DOORS", "CD \\..\\.."},
      {"C:\\DOORS", "C:\\..\\.."},
      {"C:\\DOORS", "CD OUT"},
      {"C:\\DOORS", "C:\\DOORS\\OUT"},
      {"C:\\DOORS", "MD OUT\\MADE"},
      {"C:\\DOORS", "MD ..\\..\\MADE"},
  };
  // STILL is four levels below the root, so five ".." ask for one level above it and six for two.
  // From C:\DOORS, "MD ..\..\MADE" likewise aims one level above the root.
  for (const auto& a : attempts) {
    // The reply is ignored: an attempt may be refused or stopped at the root, and only where it
    // ends matters.
    Run(a.start, a.line);
    EXPECT_TRUE(InsideADrive()) << a.line << " left the drive: " << fs::current_path();
    EXPECT_EQ(CurrentDosDirectory().rfind("C:\\", 0), 0u) << a.line;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  // MD creates lower-case host names, as NEWDIR becoming newdir shows, so an escaped MADE would
  // appear here as "made".
  EXPECT_FALSE(fs::exists(c_root.parent_path() / "made"));
}

}  // namespace
}  // namespace shell_testing
