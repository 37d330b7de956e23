// The door's own files against the callers' drives, with the real binary: a door
// whose folder, configuration and node folders lie outside every drive reads them
// there and gives the caller only the drives; one whose files lie inside a drive
// warns the sysop once; a door without its interpreter says which path it tried.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;

class SafeLayout : public ::testing::Test {
 protected:
  // The recommended layout: door/, nodes/node1/ and files/ (drive C:) side by side.
  void SetUp() override {
    root.MakeDir("door");
    root.MakeDir("nodes/node1");
    root.MakeDir("files/GAMES");
    root.Write("door/vorlask.cfg", e2e::CrLf({"Test BBS", "John Sysop", "DOOR.SYS", "38400"}));
    root.Write("nodes/node1/DOOR.SYS", e2e::DoorSys("Jane Caller", 30));
    options.working_directory = root.path() + "/door";
    options.env["VORLASK_DRIVES"] = "C=" + root.path() + "/files";
    options.caller = e2e::Caller::kSocketPair;
    options.args = {"/D" + root.path() + "/nodes/node1"};
  }

  // Copies the built door (and the interpreter, when asked) into a folder of root.
  std::string CopyBinaries(const std::string& folder, bool with_vcmd) {
    root.MakeDir(folder);
    const std::string to = root.path() + "/" + folder;
    fs::copy_file(e2e::BuildDir() + "/vorlask", to + "/vorlask");
    if (with_vcmd) fs::copy_file(e2e::BuildDir() + "/vcmd", to + "/vcmd");
    return to;
  }

  e2e::TempDir root;
  e2e::Options options;
  e2e::Door door;
};

// Files and node folders outside the drives: the caller starts at C:\ of the drives
// alone, DIR works, and nothing is warned about.
TEST_F(SafeLayout, DoorOutsideTheDrivesServesTheDrivesOnly) {
  ASSERT_TRUE(door.Start(options));
  ASSERT_TRUE(door.WaitCaller("C:\\>")) << door.CallerOutput() << door.SysopOutput();
  door.CallerType("DIR\r");
  EXPECT_TRUE(door.WaitCaller("GAMES")) << door.CallerOutput();
  door.CallerType("TYPE \\vorlask.cfg\r");
  EXPECT_TRUE(door.WaitCaller("C:\\>")) << door.CallerOutput();
  door.CallerType("EXIT\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.CallerOutput().find("John Sysop"), std::string::npos);
  EXPECT_EQ(door.SysopOutput().find("Warning"), std::string::npos) << door.SysopOutput();
}

// The folder that holds the door's configuration and the node folder mapped as C:
// (the unsafe layout): the sysop is warned about both, the caller sees neither line.
TEST_F(SafeLayout, ConfigurationAndDropFileInsideADriveAreWarnedAbout) {
  options.env["VORLASK_DRIVES"] = "C=" + root.path();
  options.args = {"/D\\nodes\\node1"};
  ASSERT_TRUE(door.Start(options));
  EXPECT_TRUE(door.WaitSysop("Warning: its configuration")) << door.SysopOutput();
  EXPECT_TRUE(door.WaitSysop("Warning: the drop file")) << door.SysopOutput();
  ASSERT_TRUE(door.WaitCaller("C:\\DOOR>")) << door.CallerOutput();
  EXPECT_EQ(door.CallerOutput().find("Warning"), std::string::npos);
  door.CallerType("EXIT\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

// The door's binary and its interpreter copied into the callers' drive.
TEST_F(SafeLayout, BinaryAndInterpreterInsideADriveAreWarnedAbout) {
  options.binary = CopyBinaries("files/BIN", true) + "/vorlask";
  ASSERT_TRUE(door.Start(options));
  EXPECT_TRUE(door.WaitSysop("Warning: the door's binary")) << door.SysopOutput();
  EXPECT_TRUE(door.WaitSysop("Warning: the command interpreter")) << door.SysopOutput();
  ASSERT_TRUE(door.WaitCaller("C:\\>")) << door.CallerOutput();
  door.CallerType("EXIT\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

// A door copied without vcmd beside it names the path it tried at start, and DIR
// tells the caller in DOS's words.
TEST_F(SafeLayout, MissingInterpreterIsNamedAtStart) {
  const std::string folder = CopyBinaries("alone", false);
  options.binary = folder + "/vorlask";
  ASSERT_TRUE(door.Start(options));
  EXPECT_TRUE(door.WaitSysop("command interpreter not found")) << door.SysopOutput();
  EXPECT_TRUE(door.WaitSysop("/alone/vcmd")) << door.SysopOutput();
  ASSERT_TRUE(door.WaitCaller("C:\\>")) << door.CallerOutput();
  door.CallerType("DIR\r");
  EXPECT_TRUE(door.WaitCaller("Command interpreter not found")) << door.CallerOutput();
  door.CallerType("EXIT\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

// A named COMSPEC that is not there is the path tried.
TEST_F(SafeLayout, MissingComspecIsNamedAtStart) {
  options.env["COMSPEC"] = "/nowhere/command.com";
  ASSERT_TRUE(door.Start(options));
  EXPECT_TRUE(door.WaitSysop("/nowhere/command.com")) << door.SysopOutput();
  ASSERT_TRUE(door.WaitCaller("C:\\>")) << door.CallerOutput();
  door.CallerType("EXIT\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

}  // namespace
