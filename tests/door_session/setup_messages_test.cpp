// The set-up errors tell the sysop where to look: under the door's own message a line
// names the file with its full host path, and the line and value it found (or what
// it looked for); a value's control characters never garble it.
#include <string>
#include <vector>

#include "door/session/config.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/start/session_start.h"
#include "testing/drop_files.h"
#include "tests/door_session/session_fixture.h"

namespace door_session_tests {
namespace {

using door::session;

class SetUpMessages : public SessionFixture {
 protected:
  // The rows below the first that hold text after the run ends with exit code 1.
  std::string RowsAfter(int first_row) {
    std::string rows;
    for (int row = first_row; row <= first_row + 2; ++row) rows += ScreenRow(row) + "|";
    return rows;
  }
};

// The configuration's two checked lines and a missing file, each naming the path.
TEST_F(SetUpMessages, ConfigurationErrorsNameThePathTheLineAndTheValue) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // empty: no file
    std::string detail;              // the line that names the file, below the message
  };
  const std::string path = dir_ + "/vorlask.cfg";
  const std::vector<Case> cases = {
      {"bad type", {"BBS", "JOHN", "DOORSYS", "0"}, path + ", line 3: \"DOORSYS\""},
      {"bad rate", {"BBS", "JOHN", "LOCAL", "1200"}, path + ", line 4: \"1200\""},
      {"control characters", {"BBS", "JOHN", "LOCAL", std::string("96\x1b[2J\x07")}, path + ", line 4: \"96.[2J.\""},
      {"missing", {}, "Looked for " + path + "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.Reset();
    RemoveFile("vorlask.cfg");
    if (!c.lines.empty()) WriteFile("vorlask.cfg", Lines(c.lines));
    EXPECT_EQ(ExitCodeOf([] { door::ReadDoorConfig(); }), 1);
    EXPECT_NE(RowsAfter(1).find("|" + c.detail + "|"), std::string::npos) << RowsAfter(1);
  }
}

// The rate error lists 0 among the accepted rates, since it is accepted.
TEST_F(SetUpMessages, TheRateListHoldsZero) {
  WriteFile("vorlask.cfg", Lines({"BBS", "JOHN", "LOCAL", "300"}));
  EXPECT_EQ(ExitCodeOf([] { door::ReadDoorConfig(); }), 1);
  EXPECT_EQ(ScreenRow(2), "Valid rates are: 0, 2400, 4800, 9600, 19200, 38400, 57600, and 115200.");
}

// Each drop file's errors: the file missing (where the door looked), cut short (how
// many lines it has) and a bad line (its number and value).
TEST_F(SetUpMessages, DropFileErrorsNameThePathTheLineAndTheValue) {
  struct Case {
    const char* name;
    std::uint8_t type;
    std::string file;      // below NODE1, written when contents is not empty
    std::string contents;
    std::string detail;
  };
  const std::string node = dir_ + "/NODE1/";
  const std::vector<std::string> door_sys = vorlask_testing::DoorSysLines({{19, "sixty"}}, 20);
  const std::vector<std::string> door32 = vorlask_testing::Door32Lines(1, {{1, "7"}});
  const std::vector<Case> cases = {
      {"DOOR.SYS missing", door::kDropFileDoorSys, "", "", "Looked for " + node + "DOOR.SYS."},
      {"DOOR.SYS short", door::kDropFileDoorSys, "door.sys", Lines({"COM1:", "x", "y"}),
       node + "door.sys has only 3 lines (20 are needed)."},
      {"DOOR.SYS minutes", door::kDropFileDoorSys, "DOOR.SYS", Lines(door_sys), node + "DOOR.SYS, line 19: \"sixty\""},
      {"DORINFO missing", door::kDropFileDorinfo, "", "", "Looked for " + node + "DORINFO1.DEF."},
      {"DORINFO short", door::kDropFileDorinfo, "DORINFO1.DEF", Lines({"BBS"}),
       node + "DORINFO1.DEF has only 1 lines (12 are needed)."},
      {"DOOR32.SYS comm type", door::kDropFileDoor32Sys, "DOOR32.SYS", Lines(door32),
       node + "DOOR32.SYS, line 1: \"7\""},
  };
  drive_.MakeDir("NODE1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.Reset();
    for (const char* name : {"DOOR.SYS", "door.sys", "DORINFO1.DEF", "DOOR32.SYS"}) RemoveFile(std::string("NODE1/") + name);
    if (!c.contents.empty()) WriteFile("NODE1/" + c.file, c.contents);
    session.DropFilePath = "\\NODE1\\";
    session.NodeNumber = 1;
    session.DropFileType = c.type;
    EXPECT_EQ(ExitCodeOf([] { door::LoadDropFile(); }), 1);
    EXPECT_NE(RowsAfter(2).find("|" + c.detail + "|"), std::string::npos) << RowsAfter(1);
  }
}

// A drop file folder that does not exist is named as the DOS path with that said.
TEST_F(SetUpMessages, AMissingFolderIsSaidSo) {
  session.DropFilePath = "\\NOWHERE\\";
  session.DropFileType = door::kDropFileDoorSys;
  EXPECT_EQ(ExitCodeOf([] { door::LoadDropFile(); }), 1);
  EXPECT_EQ(ScreenRow(3), "Looked for \\NOWHERE\\DOOR.SYS (its folder is not found on drive C:).");
}

}  // namespace
}  // namespace door_session_tests
