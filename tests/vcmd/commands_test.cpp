// The internal commands and the line runner, in process on a temporary drive C.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "tests/vcmd/vcmd_drive.h"
#include "vcmd/interpreter.h"

namespace vcmd {
namespace {

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(platform::dos::InitDrives("C=" + drive.root(), error)) << error;
    in.console = &out;
  }

  // Runs a line; its output (code in last_code).
  std::string Run(const std::string& line) {
    out.Clear();
    last_code = RunLine(in, line);
    return out.Str();
  }

  // Makes the interpreter's input a pipe that carries text and then ends.
  void Answer(const std::string& text) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds[1]);
    if (answer_fd_ >= 0) close(answer_fd_);
    answer_fd_ = in.console_in = fds[0];
  }
  void TearDown() override {
    if (answer_fd_ >= 0) close(answer_fd_);
  }

  // The names a bare listing gives, one a line.
  std::vector<std::string> Bare(const std::string& line) {
    std::vector<std::string> names;
    std::string text = Run(line);
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      names.push_back(text.substr(start, end - start));
    return names;
  }

  vcmd_test::TempDrive drive;
  StringOutput out;
  Interpreter in;
  int last_code = 0;
  int answer_fd_ = -1;
};

TEST_F(Commands, DirectoryCommands) {
  struct Step {
    const char* line;
    const char* output;
    int code;
  } steps[] = {
      {"MD SUB", "", 0},
      {"MD SUB", "Unable to create directory\r\n", 1},
      {"MD", "Required parameter missing\r\n", 1},
      {"CD SUB", "", 0},
      {"CD", "C:\\SUB\r\n", 0},
      {"RD \\SUB", "Attempt to remove current directory - \\SUB\r\n", 1},
      {"CD..", "", 0},
      {"CD", "C:\\\r\n", 0},
      {"CD NOPE", "Invalid directory\r\n", 1},
      {"CD Q:\\", "Invalid drive specification\r\n", 1},
      {"CD A B", "Too many parameters - B\r\n", 1},
      {"RD NOPE", "Invalid path, not directory,\r\nor directory not empty\r\n", 1},
      {"RD SUB", "", 0},
      {"CD /X", "Invalid switch - /X\r\n", 1},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Run(s.line), s.output) << s.line;
    EXPECT_EQ(last_code, s.code) << s.line;
  }
  EXPECT_FALSE(drive.Exists("sub"));
}

TEST_F(Commands, EchoForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"ECHO", "ECHO is on\r\n"},        {"ECHO.", "\r\n"},       {"ECHO.x", "x\r\n"},
      {"ECHO hello  world", "hello  world\r\n"}, {"ECHO OFF", ""},  {"ECHO", "ECHO is off\r\n"},
      {"ECHO on", ""},                   {"ECHO", "ECHO is on\r\n"},
  };
  for (const auto& [line, output] : cases) EXPECT_EQ(Run(line), output) << line;
}

TEST_F(Commands, SetListsSetsAndRemoves) {
  in.environment = {"PATH=/bin"};
  EXPECT_EQ(Run("SET vcmd_test_var=a b"), "");
  EXPECT_EQ(Run("SET"), "PATH=/bin\r\nVCMD_TEST_VAR=a b\r\n");
  EXPECT_STREQ(std::getenv("VCMD_TEST_VAR"), "a b");  // programs started later see it
  EXPECT_EQ(Run("SET VCMD_TEST_VAR="), "");
  EXPECT_EQ(Run("SET"), "PATH=/bin\r\n");
  EXPECT_EQ(in.removed, std::vector<std::string>{"VCMD_TEST_VAR"});
  EXPECT_EQ(Run("SET NOEQUALS"), "Syntax error\r\n");
  EXPECT_EQ(last_code, 1);
}

TEST_F(Commands, VerClsExit) {
  EXPECT_EQ(Run("VER"), "\r\nVorlask Command Interpreter Version 1.00\r\n\r\n");
  EXPECT_EQ(Run("CLS"), "\x1b[2J\x1b[H");
  EXPECT_EQ(Run("EXIT X"), "Invalid parameter - X\r\n");
  EXPECT_FALSE(in.exit_requested);
  Run("EXIT 3");
  EXPECT_TRUE(in.exit_requested);
  EXPECT_EQ(last_code, 3);
}

TEST_F(Commands, DeleteWithWildcards) {
  drive.Write("a.txt", "a");
  drive.Write("b.txt", "b");
  drive.Write("c.doc", "c");
  drive.Write("ro.txt", "r");
  drive.MakeReadOnly("ro.txt");
  drive.Write("docs/x.doc", "x");
  EXPECT_EQ(Run("DEL *.TXT"), "Access denied\r\n");  // the read-only one stays
  EXPECT_EQ(last_code, 1);
  EXPECT_FALSE(drive.Exists("a.txt"));
  EXPECT_FALSE(drive.Exists("b.txt"));
  EXPECT_TRUE(drive.Exists("ro.txt"));
  EXPECT_TRUE(drive.Exists("c.doc"));
  EXPECT_EQ(Run("DEL B.TXT"), "File not found\r\n");
  // A directory stands for the files in it, and so asks first.
  Answer("y\r\n");
  EXPECT_EQ(Run("ERASE DOCS"), "All files in directory will be deleted!\r\nAre you sure (Y/N)?");
  EXPECT_FALSE(drive.Exists("docs/x.doc"));
  EXPECT_TRUE(drive.Exists("docs"));
  EXPECT_EQ(Run("DEL"), "Required parameter missing\r\n");
}

// DEL deleted every file of a directory without asking: each pattern that takes
// every name asks, and a no (or no answer) leaves every file in place.
TEST_F(Commands, DeleteOfEveryFileAsksFirst) {
  const std::string kAsked = "All files in directory will be deleted!\r\nAre you sure (Y/N)?\r\n";
  for (const char* line : {"DEL *.*", "DEL *", "DEL ????????.???", "DEL *.???", "DEL C:\\DOCS", "ERASE DOCS\\*.*"}) {
    drive.Write("docs/x.doc", "x");
    drive.Write("a.txt", "a");
    Answer("");
    EXPECT_EQ(Run(line), kAsked) << line;
    EXPECT_EQ(last_code, 1) << line;
    EXPECT_TRUE(drive.Exists("a.txt") && drive.Exists("docs/x.doc")) << line;
  }
  // A pattern that leaves some names out deletes without asking.
  Answer("");
  EXPECT_EQ(Run("DEL *.TXT"), "");
  EXPECT_FALSE(drive.Exists("a.txt"));
  // An empty directory: asked first, then nothing to delete.
  drive.MakeDir("empty");
  Answer(" Y\n");
  EXPECT_EQ(Run("DEL EMPTY"), "All files in directory will be deleted!\r\nAre you sure (Y/N)?File not found\r\n");
}

TEST_F(Commands, RenameWithWildcardsAndDuplicates) {
  drive.Write("a.txt", "a");
  drive.Write("b.txt", "b");
  drive.Write("keep.bak", "k");
  EXPECT_EQ(Run("REN A.TXT C.TXT"), "");
  EXPECT_EQ(drive.Read("c.txt"), "a");
  EXPECT_EQ(Run("REN *.TXT *.DAT"), "");
  EXPECT_TRUE(drive.Exists("b.dat"));
  EXPECT_TRUE(drive.Exists("c.dat"));
  const std::pair<const char*, const char*> failures[] = {
      {"REN B.DAT KEEP.BAK", "Duplicate file name or file not found\r\n"},
      {"REN NOPE.TXT X.TXT", "Duplicate file name or file not found\r\n"},
      {"REN B.DAT SUB\\X.DAT", "Invalid parameter - SUB\\X.DAT\r\n"},
      {"REN B.DAT", "Required parameter missing\r\n"},
  };
  for (const auto& [line, output] : failures) {
    EXPECT_EQ(Run(line), output) << line;
    EXPECT_EQ(last_code, 1) << line;
  }
  EXPECT_EQ(drive.Read("keep.bak"), "k");
  EXPECT_EQ(drive.Read("b.dat"), "b");
}

TEST_F(Commands, CopyFilesPatternsDirectoriesAndJoins) {
  drive.Write("a.txt", "alpha");
  drive.Write("b.txt", "beta");
  drive.MakeDir("sub");
  EXPECT_EQ(Run("COPY A.TXT C.TXT"), "        1 file(s) copied\r\n");
  EXPECT_EQ(drive.Read("c.txt"), "alpha");
  EXPECT_EQ(Run("COPY A.TXT *.BAK"), "        1 file(s) copied\r\n");
  EXPECT_EQ(drive.Read("a.bak"), "alpha");
  EXPECT_EQ(Run("DEL C.TXT"), "");
  std::string listed = Run("COPY *.TXT SUB");
  EXPECT_NE(listed.find("A.TXT\r\n"), std::string::npos);
  EXPECT_NE(listed.find("B.TXT\r\n"), std::string::npos);
  EXPECT_NE(listed.find("        2 file(s) copied\r\n"), std::string::npos);
  EXPECT_EQ(drive.Read("sub/b.txt"), "beta");
  // Several sources into one file are joined.
  Run("COPY SUB\\*.TXT ALL.DAT");
  std::string joined = drive.Read("all.dat");
  EXPECT_TRUE(joined == "alphabeta" || joined == "betaalpha") << joined;
  // No destination: into the current directory.
  drive.Write("sub/only.txt", "o");
  EXPECT_EQ(Run("COPY SUB\\ONLY.TXT"), "        1 file(s) copied\r\n");
  EXPECT_EQ(drive.Read("only.txt"), "o");
  // The devices are no files.
  EXPECT_EQ(Run("COPY ONLY.TXT CON"), "o        1 file(s) copied\r\n");
  EXPECT_EQ(Run("COPY ONLY.TXT NUL"), "        1 file(s) copied\r\n");
  EXPECT_FALSE(drive.Exists("con"));
  EXPECT_FALSE(drive.Exists("nul"));
}

// COPY A+B C was taken as a file named "A+B": it joins, in ASCII mode unless /B.
TEST_F(Commands, CopyJoinsWithPlus) {
  struct Case {
    const char* line;
    const char* output;
    const char* file;      // the file the join wrote
    const char* contents;  // what it holds
  } cases[] = {
      {"COPY A.TXT+B.TXT C.TXT", "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n", "c.txt", "al\x1A"},
      {"COPY A.TXT + B.TXT /A C.TXT", "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n", "c.txt", "al\x1A"},
      {"COPY /B A.TXT+B.TXT C.TXT", "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n", "c.txt", "al\x1Apha\x1Amore"},
      {"COPY B.TXT+A.TXT+NOPE.TXT SUB", "B.TXT\r\nA.TXT\r\n        1 file(s) copied\r\n", "sub/b.txt", "al\x1A"},
      {"COPY D*.TXT+A.TXT", "D.TXT\r\nA.TXT\r\n        1 file(s) copied\r\n", "d.txt", "d\r\nal\x1A"},
      {"COPY A.TXT+D.TXT D.TXT", "A.TXT\r\nContent of destination lost before copy\r\n        1 file(s) copied\r\n",
       "d.txt", "al\x1A"},
      {"COPY NOPE.TXT+NONE.TXT C.TXT", "File not found - NOPE.TXT\r\n        0 file(s) copied\r\n", "c.txt", "old"},
      {"COPY A.TXT+B.TXT C.TXT X.TXT", "Too many parameters - X.TXT\r\n", "c.txt", "old"},
      {"COPY A.TXT+B.TXT RO.TXT", "A.TXT\r\nB.TXT\r\nAccess denied\r\n        0 file(s) copied\r\n", "ro.txt", "r"},
  };
  for (const Case& c : cases) {
    drive.Write("a.txt", "al\x1Apha");
    drive.Write("b.txt", "\x1Amore");
    drive.Write("c.txt", "old");
    drive.Write("d.txt", "d\r\n");
    drive.MakeDir("sub");
    drive.Write("sub/b.txt", "x");
    if (!drive.Exists("ro.txt")) {
      drive.Write("ro.txt", "r");
      drive.MakeReadOnly("ro.txt");
    }
    EXPECT_EQ(Run(c.line), c.output) << c.line;
    EXPECT_EQ(drive.Read(c.file), c.contents) << c.line;
  }
  EXPECT_EQ(Bare("DIR /B VCJOIN*.*"), std::vector<std::string>{"File not found"});  // no temporary file left
}

TEST_F(Commands, CopyFailuresLoseNothing) {
  drive.Write("a.txt", "alpha");
  drive.Write("ro.txt", "old");
  drive.MakeReadOnly("ro.txt");
  const std::pair<const char*, const char*> cases[] = {
      {"COPY A.TXT A.TXT", "File cannot be copied onto itself\r\n        0 file(s) copied\r\n"},
      {"COPY NOPE.TXT X.TXT", "File not found - NOPE.TXT\r\n        0 file(s) copied\r\n"},
      {"COPY A.TXT RO.TXT", "Access denied\r\n        0 file(s) copied\r\n"},
      {"COPY A.TXT NODIR\\X.TXT", "File creation error\r\n        0 file(s) copied\r\n"},
      {"COPY A.TXT B.TXT /Q", "Invalid switch - /Q\r\n"},
      {"COPY", "Required parameter missing\r\n"},
  };
  for (const auto& [line, output] : cases) {
    EXPECT_EQ(Run(line), output) << line;
    EXPECT_EQ(last_code, 1) << line;
  }
  EXPECT_EQ(drive.Read("a.txt"), "alpha");
  EXPECT_EQ(drive.Read("ro.txt"), "old");
}

TEST_F(Commands, TypeStopsAtCtrlZ) {
  drive.Write("t.txt", "one\r\ntwo\x1a" "after");
  EXPECT_EQ(Run("TYPE T.TXT"), "one\r\ntwo");
  EXPECT_EQ(Run("TYPE NOPE.TXT"), "File not found\r\n");
  EXPECT_EQ(last_code, 1);
  EXPECT_EQ(Run("TYPE"), "Required parameter missing\r\n");
}

TEST_F(Commands, DirFiltersSortsAndRefusesBadSwitches) {
  drive.Write("big.txt", std::string(300, 'x'));
  drive.Write("small.txt", "x");
  drive.Write("mid.doc", std::string(20, 'x'));
  drive.Write(".secret", "s");
  drive.MakeDir("zdir");
  EXPECT_EQ(Bare("DIR /B /O:-S /A:-D-H"), (std::vector<std::string>{"BIG.TXT", "MID.DOC", "SMALL.TXT"}));
  EXPECT_EQ(Bare("DIR /B /ON"), (std::vector<std::string>{"BIG.TXT", "MID.DOC", "SMALL.TXT", "ZDIR"}));
  EXPECT_EQ(Bare("DIR /B /O"), (std::vector<std::string>{"ZDIR", "BIG.TXT", "MID.DOC", "SMALL.TXT"}));
  EXPECT_EQ(Bare("DIR /B /A:H"), (std::vector<std::string>{".secret"}));
  // An attribute list replaces the default that hides hidden entries.
  std::vector<std::string> all_files = Bare("DIR /B /A:-D");
  EXPECT_EQ(all_files.size(), 4u);
  EXPECT_NE(std::find(all_files.begin(), all_files.end(), ".secret"), all_files.end());
  EXPECT_EQ(Bare("DIR /B /O:EN /A:-D-H"), (std::vector<std::string>{"MID.DOC", "BIG.TXT", "SMALL.TXT"}));
  // A name without extension means every extension.
  EXPECT_EQ(Bare("DIR /B SMALL"), (std::vector<std::string>{"SMALL.TXT"}));
  // A missing name before the dot means every name (this gave "File not found").
  EXPECT_EQ(Bare("DIR /B /ON .TXT"), (std::vector<std::string>{"BIG.TXT", "SMALL.TXT"}));
  EXPECT_EQ(Bare("DIR /B /ON C:\\.T?T"), (std::vector<std::string>{"BIG.TXT", "SMALL.TXT"}));
  drive.Write("zdir/in.doc", "d");
  EXPECT_EQ(Bare("DIR /B ZDIR\\.DOC"), (std::vector<std::string>{"IN.DOC"}));
  EXPECT_EQ(Bare("dir/b/a:d zdir"), (std::vector<std::string>{}));  // only "." and ".."
  const std::pair<const char*, const char*> failures[] = {
      {"DIR /Z", "Invalid switch - /Z\r\n"},
      {"DIR /A:Q", "Parameter format not correct - :Q\r\n"},
      {"DIR /O:X", "Parameter format not correct - :X\r\n"},
      {"DIR A B", "Too many parameters - B\r\n"},
      {"DIR Q:", "Invalid drive specification\r\n"},
      {"DIR NOPE\\*.*", "Invalid directory\r\n"},
      {"DIR /B NOPE.*", "File not found\r\n"},
  };
  for (const auto& [line, output] : failures) {
    EXPECT_EQ(Run(line), output) << line;
    EXPECT_EQ(last_code, 1) << line;
  }
  // The door may pass one /P on: it is taken and changes nothing.
  EXPECT_EQ(Run("DIR /P /B SMALL.TXT"), "SMALL.TXT\r\n");
}

// UTF-8 host names were listed byte for byte ("cafÃ©.txt" on a DOS screen); they
// are listed in CP437, and the names typed on the DOS side reach them.
TEST_F(Commands, Utf8NamesShowAndAnswerInCp437) {
  drive.Write("caf\xc3\xa9.txt", "c");
  drive.Write("\xc3\xa4pfelkuchen.txt", "a");
  drive.Write("\xe6\x97\xa5.txt", "j");  // a character CP437 lacks stays as it is
  EXPECT_EQ(Bare("DIR /B /ON"),
            (std::vector<std::string>{"caf\x82.txt", "\xe6\x97\xa5.txt", "\x84pfelkuchen.txt"}));
  std::string listing = Run("DIR CAF*.*");
  EXPECT_NE(listing.find("\r\nCAFE     TXT             1 "), std::string::npos) << listing;
  EXPECT_NE(listing.find(" caf\x82.txt\r\n"), std::string::npos) << listing;
  // A DOS name is shown as the CP437 it is: box characters whose bytes happen to
  // form UTF-8 stay box characters.
  drive.Write("\xe2\x94\x9c\xe2\x8c\x90.txt", "b");
  listing = Run("DIR /W");
  EXPECT_NE(listing.find("\x8ePB2FD~1.TXT"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\xc3\xa9.TXT"), std::string::npos) << listing;
  EXPECT_EQ(Run("TYPE CAF\x82.TXT"), "c");
  EXPECT_EQ(Run("TYPE \x8ePB2FD~1.TXT"), "a");
  EXPECT_EQ(Run("COPY CAF\x82.TXT+\x84PFELK*.* BOTH.TXT"),
            "caf\x82.txt\r\n\x84pfelkuchen.txt\r\n        1 file(s) copied\r\n");
  EXPECT_EQ(drive.Read("both.txt"), "ca\x1A");
  EXPECT_EQ(Run("DEL CAFE.TXT"), "");
  EXPECT_FALSE(drive.Exists("caf\xc3\xa9.txt"));
  // CD's report and the prompt show a UTF-8 folder in CP437 too.
  drive.MakeDir("caf\xc3\xa9");
  EXPECT_EQ(Run("CD CAF\x82"), "");
  EXPECT_EQ(Run("CD"), "C:\\CAF\x82\r\n");
  EXPECT_EQ(PromptText(), "C:\\CAF\x82>");
}

TEST_F(Commands, DirRecursesIntoSubdirectories) {
  drive.Write("a.txt", "1");
  drive.Write("sub/deeper/b.txt", "22");
  drive.Write("sub/c.doc", "333");
  EXPECT_EQ(Bare("DIR /S /B *.TXT"), (std::vector<std::string>{"C:\\A.TXT", "C:\\SUB\\DEEPER\\B.TXT"}));
  std::string text = Run("DIR /S *.TXT");
  EXPECT_NE(text.find(" Directory of C:\\SUB\\DEEPER\r\n"), std::string::npos);
  EXPECT_EQ(text.find(" Directory of C:\\SUB\r\n"), std::string::npos);  // nothing matched there
  EXPECT_NE(text.find("Total files listed:\r\n        2 file(s)              3 bytes\r\n"), std::string::npos);
}

TEST_F(Commands, RedirectionsAndPipesBetweenInternalCommands) {
  struct Step {
    const char* line;
    const char* output;
    int code;
  } steps[] = {
      {"ECHO one > out.txt", "", 0},
      {"ECHO two>>OUT.TXT", "", 0},
      {"ECHO x | ECHO y", "y\r\n", 0},  // an internal command reads no input
      {"ECHO x < nope.txt", "File not found\r\n", 1},
      {"ECHO x > nul", "", 0},
      {"ECHO x > nodir\\f.txt", "File creation error\r\n", 1},
      {"ECHO x > Q:f.txt", "Invalid drive specification\r\n", 1},
      {"DIR >", "Syntax error\r\n", 1},
      {"NOSUCHPROG /x", "Bad command or file name\r\n", 1},
      {"NOSUCHPROG > err.txt", "", 1},
      {"   ", "", 1},  // a blank line keeps the last code
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Run(s.line), s.output) << s.line;
    EXPECT_EQ(last_code, s.code) << s.line;
  }
  EXPECT_EQ(drive.Read("out.txt"), "one\r\ntwo\r\n");
  EXPECT_EQ(drive.Read("err.txt"), "Bad command or file name\r\n");
  EXPECT_FALSE(drive.Exists("nul"));
}

}  // namespace
}  // namespace vcmd
