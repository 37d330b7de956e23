// The drive map, DOS path resolution and the current directories.
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/platform_dos/temp_drives.h"

namespace dos = platform::dos;
using dos_testing::TempDrives;
namespace fs = std::filesystem;

namespace {

// Tests that do not call Map themselves rely on the fixture's map: C leads to c_root_, D to
// d_root_, and C is current at its root.
class DriveMapTest : public TempDrives {};

TEST_F(DriveMapTest, BadSettingsAreRefusedNamingTheSetting) {
  struct Case {
    const char* setting;
    const char* says;
  } cases[] = {
      {"1=$C", "bad drive letter"},
      {"CC=$C", "bad drive letter"},
      {"C", "bad drive letter"},
      {"C=relative/dir", "not an absolute path"},
      {"C=$C/missing", "does not exist"},
      {"C=$C/file", "does not exist"},
      {"C=$C;C=$D", "mapped twice"},
      {"C=$C;;D=$D", "empty entry"},
      {"C=$C;", "empty entry"},
  };
  // A root that exists but is a plain file must be refused with the same words as a missing one.
  WriteFile(c_root_ / "file");
  for (const Case& c : cases) {
    std::string setting = c.setting;
    // The temporary roots are known only at run time, so the table writes them as $C and $D. Each
    // loop replaces every occurrence and ends when none is left, which needs root paths that do
    // not contain the marker themselves.
    for (std::size_t p; (p = setting.find("$C")) != std::string::npos;) setting.replace(p, 2, c_root_.string());
    for (std::size_t p; (p = setting.find("$D")) != std::string::npos;) setting.replace(p, 2, d_root_.string());
    std::string error;
    EXPECT_FALSE(dos::InitDrives(setting, error)) << c.setting;
    EXPECT_NE(error.find("VORLASK_DRIVES"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.setting << ": " << error;
  }
  // A refused setting leaves the map in force alone.
  EXPECT_TRUE(dos::DriveMapped('D'));
  EXPECT_EQ(dos::DriveRoot('C'), c_root_.string());
}

TEST_F(DriveMapTest, StartOutsideEveryDriveNamesBoth) {
  // The start drive is found from the host working directory, so a setting that is valid in itself
  // still fails when no mapped root holds that directory.
  fs::current_path(outside_);
  std::string error;
  EXPECT_FALSE(dos::InitDrives("C=" + c_root_.string(), error));
  EXPECT_NE(error.find(outside_.string()), std::string::npos) << error;
  EXPECT_NE(error.find("C=" + c_root_.string()), std::string::npos) << error;
}

TEST_F(DriveMapTest, StartsOnTheDeepestDriveHoldingTheWorkingDirectory) {
  fs::create_directories(d_root_ / "Games" / "chess");
  fs::create_directories(c_root_ / "doors");
  // C is mapped to the parent of the other two roots, so the start directory lies on both C and D.
  // The deeper root must win; otherwise the current directory would be named from C, with D's
  // folder as its first part.
  Map("C=" + base_.string() + ";D=$D;E=$C", d_root_ / "Games" / "chess");
  EXPECT_EQ(dos::CurrentDrive(), 'D');
  EXPECT_EQ(dos::CurrentDirectory(), "D:\\GAMES\\CHESS");
  EXPECT_EQ(dos::CurrentDirectoryOf('C'), "C:\\");  // every other drive at its root
  EXPECT_EQ(dos::CurrentDirectoryOf('E'), "E:\\");
  EXPECT_EQ(HostCwd(), d_root_ / "Games" / "chess");
}

TEST_F(DriveMapTest, ResolvesDosPaths) {
  fs::create_directories(c_root_ / "doors");
  fs::create_directories(c_root_ / "Mixed");
  WriteFile(c_root_ / "doors" / "game.exe");
  WriteFile(c_root_ / "case" / "readme.txt");
  WriteFile(c_root_ / "case" / "README.TXT");
  WriteFile(c_root_ / "case" / "ReadMe.Txt");
  WriteFile(c_root_ / "longfilename.txt");
  WriteFile(d_root_ / "file.txt");
  struct Case {
    const char* path;
    std::uint16_t error;
    const char* host;  // relative to the base, for a success
  } cases[] = {
      {"DOORS", dos::kOk, "c/doors"},
      {"\\DOORS\\GAME.EXE", dos::kOk, "c/doors/game.exe"},
      {"/doors/Game.Exe", dos::kOk, "c/doors/game.exe"},
      {"c:doors\\game.exe", dos::kOk, "c/doors/game.exe"},
      {"DOORS\\..\\DOORS\\.\\GAME.EXE", dos::kOk, "c/doors/game.exe"},
      {"DOORS\\", dos::kOk, "c/doors"},
      {"C:\\", dos::kOk, "c"},
      {"D:FILE.TXT", dos::kOk, "d/file.txt"},
      {"MIXED", dos::kOk, "c/Mixed"},
      // Exact match first, then the lower-case name, then any case.
      {"CASE\\README.TXT", dos::kOk, "c/case/README.TXT"},
      {"CASE\\readme.txt", dos::kOk, "c/case/readme.txt"},
      {"CASE\\ReadMe.Txt", dos::kOk, "c/case/ReadMe.Txt"},
      {"CASE\\Readme.txt", dos::kOk, "c/case/readme.txt"},
      {"LO5716~1.TXT", dos::kOk, "c/longfilename.txt"},
      {"Q:\\DOORS", dos::kInvalidDrive, nullptr},
      {"1:\\DOORS", dos::kInvalidDrive, nullptr},
      {"DOORS\\NOPE.EXE", dos::kFileNotFound, nullptr},
      {"NOWHERE\\GAME.EXE", dos::kPathNotFound, nullptr},
      {"DOORS\\GAME.EXE\\X", dos::kPathNotFound, nullptr},
      {"DOORS\\\\GAME.EXE", dos::kPathNotFound, nullptr},
      {"\\\\SERVER\\SHARE", dos::kPathNotFound, nullptr},
      {"DOORS\\G<ME.EXE", dos::kPathNotFound, nullptr},
      {"D*RS\\GAME.EXE", dos::kPathNotFound, nullptr},
      {"..", dos::kPathNotFound, nullptr},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(dos::ResolvePath(c.path, host), c.error) << c.path;
    if (c.error == dos::kOk) {
      EXPECT_EQ(host, (base_ / c.host).string()) << c.path;
    }
  }
  // A name that does not exist yet resolves for creation, in lower case.
  std::string host;
  EXPECT_EQ(dos::ResolvePath("DOORS\\NEW.TXT", host, true), dos::kOk);
  EXPECT_EQ(host, (c_root_ / "doors" / "new.txt").string());
  EXPECT_EQ(dos::ResolvePath("DOORS\\GAME.EXE", host, true), dos::kOk);
  EXPECT_EQ(host, (c_root_ / "doors" / "game.exe").string());
  EXPECT_EQ(dos::ResolvePath("DOORS\\*.TXT", host, true), dos::kPathNotFound);
}

TEST_F(DriveMapTest, NoPathLeavesItsDrive) {
  fs::create_directories(c_root_ / "a" / "b" / "c");
  fs::create_directories(c_root_ / "doors");
  WriteFile(c_root_ / "doors" / "game.exe");
  WriteFile(outside_ / "secret.txt");
  fs::create_directory_symlink(outside_, c_root_ / "out");
  // A relative target counts from the folder that holds the link. From "a" on drive C, two steps
  // up reach the base, above the drive's root.
  fs::create_directory_symlink("../../outside", c_root_ / "a" / "up");
  fs::create_directory_symlink(c_root_ / "doors", c_root_ / "a" / "in");
  // The two links name each other, so following them never arrives at a file or folder.
  fs::create_symlink("loop2", c_root_ / "loop1");
  fs::create_symlink("loop1", c_root_ / "loop2");
  ASSERT_EQ(dos::ChangeDirectory("\\A\\B\\C"), dos::kOk);

  std::string host;
  // Three steps up from C:\A\B\C reach the root. The fourth must be refused, not quietly stopped
  // at the root.
  EXPECT_EQ(dos::ResolvePath("..\\..\\..\\..", host), dos::kPathNotFound);
  EXPECT_EQ(dos::ResolvePath("..\\..\\..\\..\\OUTSIDE\\SECRET.TXT", host), dos::kPathNotFound);
  EXPECT_EQ(dos::ResolvePath("C:\\..\\..", host), dos::kPathNotFound);
  // A link that leads off the drive gives kAccessDenied, while climbing out with dots gives
  // kPathNotFound.
  EXPECT_EQ(dos::ResolvePath("\\OUT\\SECRET.TXT", host), dos::kAccessDenied);
  EXPECT_EQ(dos::ResolvePath("\\OUT", host), dos::kAccessDenied);
  EXPECT_EQ(dos::ResolvePath("\\A\\UP\\SECRET.TXT", host), dos::kAccessDenied);
  EXPECT_NE(dos::ResolvePath("\\LOOP1", host), dos::kOk);
  EXPECT_NE(dos::ResolvePath("\\LOOP1\\X", host), dos::kOk);
  // When creating, the loop must not pass for a free name, so the exact error is checked here.
  EXPECT_EQ(dos::ResolvePath("\\LOOP1", host, true), dos::kAccessDenied);
  // A symlink that stays on the drive is followed.
  EXPECT_EQ(dos::ResolvePath("\\A\\IN\\GAME.EXE", host), dos::kOk);
  // The result keeps the link's own name, "in", and is not rewritten to the folder it leads to.
  EXPECT_EQ(host, (c_root_ / "a" / "in" / "game.exe").string());

  EXPECT_EQ(dos::ChangeDirectory("\\OUT"), dos::kAccessDenied);
  EXPECT_EQ(dos::ChangeDirectory("\\LOOP1"), dos::kPathNotFound);
  EXPECT_EQ(dos::ChangeDirectory("..\\..\\..\\.."), dos::kPathNotFound);
  // None of the three refused changes may have moved the current directory.
  EXPECT_EQ(dos::CurrentDirectory(), "C:\\A\\B\\C");
  std::string contents;
  EXPECT_NE(dos::ReadWholeFile("\\OUT\\SECRET.TXT", contents), dos::kOk);
  dos::File f;
  EXPECT_NE(f.Create("\\OUT\\NEW.TXT"), dos::kOk);
  // The host is checked as well as the error code. The name is in lower case because that is how a
  // new file would have been created.
  EXPECT_FALSE(fs::exists(outside_ / "new.txt"));
  EXPECT_NE(dos::MakeDirectory("\\A\\UP\\NEWDIR"), dos::kOk);
  EXPECT_NE(dos::DeleteFile("\\OUT\\SECRET.TXT"), dos::kOk);
  EXPECT_TRUE(fs::exists(outside_ / "secret.txt"));
}

// The current directory is kept as names from the root: when a local process puts
// a symlink off the drive where it was, no operation follows that name, the host
// working directory never goes there, and nothing outside changes.
TEST_F(DriveMapTest, CurrentDirectorySwappedForALinkOffTheDriveIsNeverUsed) {
  fs::create_directories(c_root_ / "sub");
  WriteFile(c_root_ / "sub" / "x.txt", "inside");
  WriteFile(outside_ / "x.txt", "outside");
  ASSERT_EQ(dos::ChangeDirectory("\\SUB"), dos::kOk);
  // The host working directory goes along with the renamed folder, while the name "sub" now leads
  // outside. The operations below must fail, and not fall back on either place.
  fs::rename(c_root_ / "sub", c_root_ / "real");
  fs::create_directory_symlink(outside_, c_root_ / "sub");

  EXPECT_NE(dos::DeleteFile("X.TXT"), dos::kOk);
  EXPECT_NE(dos::MakeDirectory("NEW"), dos::kOk);
  std::string contents;
  EXPECT_NE(dos::ReadWholeFile("X.TXT", contents), dos::kOk);
  dos::File file;
  EXPECT_NE(file.Create("NEW.TXT"), dos::kOk);
  dos::FindData found;
  EXPECT_NE(dos::FindFirst("*.*", 0, found), dos::kOk);
  // Starts at -1 so that the check after the call shows a refusal hands back no descriptor.
  int fd = -1;
  EXPECT_NE(dos::OpenRedirection("OUT.TXT", true, false, fd), dos::kOk);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(dos::ChangeDirectory("\\SUB"), dos::kAccessDenied);
  // Taking the drive up again gives the vanished directory up for the root.
  EXPECT_EQ(dos::SelectDrive('C'), dos::kOk);
  EXPECT_EQ(dos::CurrentDirectory(), "C:\\");
  EXPECT_EQ(HostCwd(), c_root_);
  EXPECT_EQ(ReadFile(outside_ / "x.txt"), "outside");
  // Only x.txt may be there. A file or folder made through the link by one of the calls above
  // would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
}

// A current directory removed under the program gives way to the nearest directory
// above it that still exists (the root when none does), the host following, and is
// reported once; one that exists, or was made again under its name, stays, and the
// host enters the new one. The fault pinned down: a node stayed in a removed folder,
// where CD .. said "Invalid directory" until the caller guessed CD \.
TEST_F(DriveMapTest, ARemovedCurrentDirectoryGivesWayToTheNearestThatExists) {
  const struct {
    const char* removed;
    const char* left_in;
    const char* host;
  } cases[] = {{"a/b/c", "C:\\A\\B", "a/b"}, {"a/b", "C:\\A", "a"}, {"a", "C:\\", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removed);
    fs::create_directories(c_root_ / "a" / "b" / "c");
    ASSERT_EQ(dos::ChangeDirectory("\\A\\B\\C"), dos::kOk);
    fs::remove_all(c_root_ / c.removed);
    EXPECT_FALSE(dos::KeepCurrentDirectory());
    EXPECT_EQ(dos::CurrentDirectory(), c.left_in);
    EXPECT_EQ(HostCwd(), *c.host ? c_root_ / c.host : c_root_);
    EXPECT_TRUE(dos::KeepCurrentDirectory()) << "said once";
    fs::remove_all(c_root_ / "a");
  }

  fs::create_directories(c_root_ / "a");
  ASSERT_EQ(dos::ChangeDirectory("\\A"), dos::kOk);
  EXPECT_TRUE(dos::KeepCurrentDirectory());
  fs::remove(c_root_ / "a");
  fs::create_directory(c_root_ / "a");
  WriteFile(c_root_ / "a" / "new.txt", "made again");
  EXPECT_TRUE(dos::KeepCurrentDirectory());
  EXPECT_EQ(dos::CurrentDirectory(), "C:\\A");
  EXPECT_EQ(ReadFile("new.txt"), "made again") << "the host entered the folder made again";
}

TEST_F(DriveMapTest, OneCurrentDirectoryPerDriveAndTheHostFollows) {
  fs::create_directories(c_root_ / "doors");
  fs::create_directories(d_root_ / "sub");
  WriteFile(c_root_ / "doors" / "game.exe", "here");

  EXPECT_EQ(dos::ChangeDirectory("DOORS"), dos::kOk);
  EXPECT_EQ(dos::CurrentDirectory(), "C:\\DOORS");
  EXPECT_EQ(HostCwd(), c_root_ / "doors");
  EXPECT_EQ(ReadFile("game.exe"), "here");  // relative host opens work

  // 3Bh on another drive changes that drive's directory only.
  EXPECT_EQ(dos::SetCurrentDirectory("D:\\SUB"), dos::kOk);
  EXPECT_EQ(dos::CurrentDrive(), 'C');
  EXPECT_EQ(dos::CurrentDirectoryOf('D'), "D:\\SUB");
  EXPECT_EQ(HostCwd(), c_root_ / "doors");

  // A bare drive letter takes the drive up where it was left, in SUB, and not at its root.
  EXPECT_EQ(dos::ChangeDirectory("D:"), dos::kOk);
  EXPECT_EQ(dos::CurrentDirectory(), "D:\\SUB");
  EXPECT_EQ(HostCwd(), d_root_ / "sub");
  EXPECT_EQ(dos::ChangeDirectory("c:"), dos::kOk);
  EXPECT_EQ(dos::CurrentDirectory(), "C:\\DOORS");

  // An unmapped drive is refused before anything is selected, so C stays current.
  EXPECT_EQ(dos::ChangeDirectory("Q:"), dos::kInvalidDrive);
  EXPECT_EQ(dos::ChangeDirectory("Q:\\X"), dos::kInvalidDrive);
  EXPECT_EQ(dos::CurrentDrive(), 'C');
  // The drive is selected before the directory part fails.
  EXPECT_EQ(dos::ChangeDirectory("D:\\NOWHERE"), dos::kPathNotFound);
  EXPECT_EQ(dos::CurrentDrive(), 'D');
  EXPECT_EQ(dos::ChangeDirectory("C:\\"), dos::kOk);
  EXPECT_EQ(dos::CurrentDirectory(), "C:\\");
  EXPECT_EQ(HostCwd(), c_root_);
  // An empty path is accepted by ChangeDirectory, which stays where it is, but SetCurrentDirectory
  // treats it as a path that does not exist.
  EXPECT_EQ(dos::ChangeDirectory(""), dos::kOk);
  EXPECT_EQ(dos::SetCurrentDirectory(""), dos::kPathNotFound);
  // The name exists but is a file, so it cannot become the current directory.
  EXPECT_EQ(dos::ChangeDirectory("DOORS\\GAME.EXE"), dos::kPathNotFound);
  EXPECT_EQ(dos::ChangeDirectory("DOORS\\.."), dos::kOk);
  EXPECT_EQ(dos::CurrentDirectory(), "C:\\");
}

// The interpreter found a folder's DOS form by changing into it and back, which
// moved the host working directory meanwhile; the form is now found in place.
TEST_F(DriveMapTest, CanonicalDirectoryChangesNothing) {
  // The mixed-case host name shows both spellings at work: DOS forms come out as DOORS, while the
  // host working directory stays "Doors".
  fs::create_directories(c_root_ / "Doors" / "game");
  fs::create_directories(d_root_ / "sub");
  WriteFile(c_root_ / "Doors" / "file.txt", "x");
  ASSERT_EQ(dos::ChangeDirectory("DOORS"), dos::kOk);
  // An empty path stands for the current directory, and a bare drive letter for that drive's own
  // one. The form is compared only on success, so the empty strings in the failing rows are
  // fillers.
  struct Case {
    const char* path;
    std::uint16_t error;
    const char* form;
  } cases[] = {
      {"GAME", dos::kOk, "C:\\DOORS\\GAME"},  {"..\\doors\\.\\Game\\", dos::kOk, "C:\\DOORS\\GAME"},
      {"\\", dos::kOk, "C:\\"},                 {"", dos::kOk, "C:\\DOORS"},
      {"d:", dos::kOk, "D:\\"},                   {"D:SUB", dos::kOk, "D:\\SUB"},
      {"FILE.TXT", dos::kPathNotFound, ""},     {"NOWHERE", dos::kPathNotFound, ""},
      {"Q:", dos::kInvalidDrive, ""},           {"Q:\\X", dos::kInvalidDrive, ""},
  };
  for (const Case& c : cases) {
    dos::Text form;
    EXPECT_EQ(dos::CanonicalDirectory(c.path, form), c.error) << c.path;
    if (c.error == dos::kOk) {
      EXPECT_EQ(form, c.form) << c.path;
    }
    // Checked after every path, failing ones included, so that a call which moved something is
    // named in the message.
    EXPECT_EQ(dos::CurrentDirectory(), "C:\\DOORS") << c.path;
    EXPECT_EQ(dos::CurrentDirectoryOf('D'), "D:\\") << c.path;
    EXPECT_EQ(HostCwd(), c_root_ / "Doors") << c.path;
  }
}

TEST_F(DriveMapTest, InheritedDirectoriesRoundTrip) {
  fs::create_directories(c_root_ / "Doors");
  fs::create_directories(d_root_ / "sub" / "deeper");
  // The order matters: D is given its directory first, then the change to C makes C current while
  // D keeps SUB\DEEPER.
  ASSERT_EQ(dos::ChangeDirectory("D:\\SUB\\DEEPER"), dos::kOk);
  ASSERT_EQ(dos::ChangeDirectory("C:\\DOORS"), dos::kOk);
  const std::vector<std::string> env = dos::DirectoryEnvironment();
  // The lists are compared in order, and the map must come first because env[0] is used for it
  // below. The directories carry the host's spelling, such as \Doors, not the upper-case DOS form.
  EXPECT_EQ(env, (std::vector<std::string>{"VORLASK_DRIVES=C=" + c_root_.string() + ";D=" + d_root_.string(),
                                           "VORLASK_CURDRIVE=C", "VORLASK_CURDIR_C=\\Doors",
                                           "VORLASK_CURDIR_D=\\sub\\deeper"}));

  // A launched interpreter starts from its working directory, then takes them up.
  for (const std::string& e : env) {
    // The split is at the first equals sign because the value of VORLASK_DRIVES contains more of
    // them.
    const std::size_t eq = e.find('=');
    setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
  }
  // Replaces the C exported above. Ending up on D then proves that the variable was read.
  setenv("VORLASK_CURDRIVE", "D", 1);
  // Building the map again from c_root_ starts on C at its root, so the directories checked next
  // have to come from the environment.
  Map(env[0].substr(std::string("VORLASK_DRIVES=").size()), c_root_);
  EXPECT_TRUE(dos::ApplyInheritedDirectories());
  EXPECT_EQ(dos::CurrentDirectory(), "D:\\SUB\\DEEPER");
  EXPECT_EQ(dos::CurrentDirectoryOf('C'), "C:\\DOORS");
  EXPECT_EQ(HostCwd(), d_root_ / "sub" / "deeper");

  // One variable now names a folder that does not exist and another a drive that is not mapped.
  // With both set the call must report failure; the test does not tell which of them caused it.
  setenv("VORLASK_CURDIR_C", "\\gone", 1);
  setenv("VORLASK_CURDIR_Q", "\\x", 1);
  EXPECT_FALSE(dos::ApplyInheritedDirectories());
  // The environment belongs to the whole process, so later tests would see these values. A failed
  // EXPECT still reaches this loop, but an ASSERT added after the first setenv could skip it.
  for (const char* v : {"VORLASK_DRIVES", "VORLASK_CURDRIVE", "VORLASK_CURDIR_C", "VORLASK_CURDIR_D", "VORLASK_CURDIR_Q"}) {
    unsetenv(v);
  }
}

}  // namespace
