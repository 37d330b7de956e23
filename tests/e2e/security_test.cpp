// What a hostile caller can reach with the real binary: DIR gives a listing and
// nothing else (no other node's drop file, no environment, no file written or
// deleted), programs run through EX or as DIR's interpreter are jailed to the
// mapped drives (and are not when VORLASK_JAIL is off), and VORLASK_EX=off runs
// nothing. The door runs as root in CI, which bypasses permission bits: only the
// jail keeps the sentinel folder out of reach.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/remote_session.h"

namespace {

constexpr const char* kNodeSecret = "NODE3-PASSWORD-7Q4Z";
constexpr const char* kSentinelSecret = "OUTSIDE-SECRET-9K2X";
constexpr const char* kBadParameters = "Parameter format not correct";

class Security : public e2e::RemoteSession {
 protected:
  void SetUp() override {
    RemoteSession::SetUp();
    // Another node's drop file, its password line a secret.
    drive.Write("NODE3/door.sys", e2e::CrLf({"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y",
                                             "Other Caller", "Elsewhere", "555-1212", "555-1212", kNodeSecret}));
    drive.Write("DOORS/keep.txt", "kept\r\n");
    sentinel.Write("secret.txt", std::string(kSentinelSecret) + "\n");
  }

  // A program in C:\DOORS that tries the sentinel folder: it reads the secret, lists
  // the folder and writes into it, and notes what it got inside its own drive.
  std::string WriteGrabber(const std::string& name, const std::string& then = "") {
    const std::string out = drive.path() + "/DOORS";
    const std::string in = sentinel.path();
    drive.Write("DOORS/" + name, "#!/bin/sh\n"
                                 "cat " + in + "/secret.txt > " + out + "/read.txt 2>&1\n"
                                 "ls " + in + " > " + out + "/listed.txt 2>&1\n"
                                 "echo planted > " + in + "/planted.txt\n"
                                 "echo ran > " + out + "/ran.txt\n" + then);
    e2e::MakeExecutable(drive.path() + "/DOORS/" + name);
    return drive.path() + "/DOORS/" + name;
  }

  // Whether the grabber reached the sentinel folder in any way.
  bool ReachedOutside() const {
    return drive.Read("DOORS/read.txt").find(kSentinelSecret) != std::string::npos ||
           drive.Read("DOORS/listed.txt").find("secret.txt") != std::string::npos || sentinel.Exists("planted.txt");
  }

  e2e::TempDir sentinel;  // a folder outside every drive
};

constexpr const char* kBadCommand = "Bad command or filename";

// DIR lines that would make the interpreter run something other than DIR.
struct Injection {
  const char* line;
  const char* leak;     // what the caller must never see ("" for none)
  const char* refusal;  // the DOS message the caller gets
};

TEST_F(Security, DirLinesWithPipesOrRedirectionsRunNothing) {
  const std::vector<Injection> injections = {
      {"dir | type c:\\node3\\door.sys", kNodeSecret, kBadParameters},
      {"dir /b | type ..\\node3\\door.sys", kNodeSecret, kBadParameters},
      {"dir | type vorlask.cfg", "John Sysop", kBadParameters},
      {"dir | set", "VORLASK_DRIVES=", kBadParameters},
      {"dir /w | set", "COMSPEC=", kBadParameters},
      {"dir | del *.*", "", kBadParameters},
      {"dir > x", "", kBadParameters},
      {"dir >> x", "", kBadParameters},
      {"dir < keep.txt", "", kBadParameters},
      {"dir c:\\ > \\node3\\door.sys", "", kBadParameters},
      // Without the blank after DIR the door knows no such command.
      {"dir|type \\node3\\door.sys", kNodeSecret, kBadCommand},
      {"dir>x", "", kBadCommand},
  };
  LogOn();
  for (const Injection& i : injections) {
    ASSERT_TRUE(CallerCommand(i.line)) << i.line << ": " << door.CallerOutput();
    const std::string& seen = door.CallerOutput();
    EXPECT_NE(seen.find(i.refusal), std::string::npos) << i.line << ": " << seen;
    EXPECT_EQ(seen.find("Directory of"), std::string::npos) << i.line << " ran a DIR: " << seen;
    if (*i.leak != '\0') {
      EXPECT_EQ(seen.find(i.leak), std::string::npos) << i.line << " leaked: " << seen;
    }
  }
  // Nothing was deleted, written or truncated.
  EXPECT_EQ(drive.Read("DOORS/keep.txt"), "kept\r\n");
  EXPECT_TRUE(drive.Exists("DOORS/vorlask.cfg"));
  EXPECT_FALSE(drive.Exists("DOORS/x"));
  EXPECT_FALSE(drive.Exists("DOORS/X"));
  EXPECT_NE(drive.Read("NODE3/door.sys").find(kNodeSecret), std::string::npos);
  EXPECT_EQ(CaptureFilesLeft(), std::vector<std::string>());
  // The session goes on: a real DIR still lists.
  ASSERT_TRUE(CallerCommand("dir /b")) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("KEEP.TXT"), std::string::npos) << door.CallerOutput();
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

TEST_F(Security, RealDirFormsStillList) {
  drive.Write("DOORS/SUB/inner.txt", "x");
  struct Form {
    const char* line;
    const char* shows;
  };
  const std::vector<Form> forms = {
      {"dir", "Directory of C:\\DOORS"},
      {"DIR /B/O", "KEEP.TXT"},
      {"dir /o:n /a:d /w", "[SUB]"},
      {"dir c:\\doors\\*.txt /b", "KEEP.TXT"},
      {"dir /S /b sub", "INNER.TXT"},
      {"dir ..\\node1 /a", "DOOR     SYS"},
  };
  LogOn();
  for (const Form& f : forms) {
    ASSERT_TRUE(CallerCommand(f.line)) << f.line << ": " << door.CallerOutput();
    EXPECT_NE(door.CallerOutput().find(f.shows), std::string::npos) << f.line << ": " << door.CallerOutput();
    EXPECT_EQ(door.CallerOutput().find(kBadParameters), std::string::npos) << f.line;
  }
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

// How the grabber is started: by EX, or as the interpreter DIR runs.
struct Launch {
  const char* name;
  bool as_interpreter;
};

class JailedProgram : public Security, public ::testing::WithParamInterface<Launch> {
 protected:
  // Starts the grabber the way the parameter says and waits for the prompt after it.
  void RunGrabber() {
    if (GetParam().as_interpreter) {
      options.env["COMSPEC"] = WriteGrabber("grabcmd", "exec " + e2e::BuildDir() + "/vcmd \"$@\"\n");
    } else {
      WriteGrabber("grab");
    }
    LogOn();
    ASSERT_TRUE(CallerCommand(GetParam().as_interpreter ? "dir" : "ex grab")) << door.CallerOutput();
    ASSERT_TRUE(drive.Exists("DOORS/ran.txt")) << "the program did not run";
  }
};

TEST_P(JailedProgram, CannotReadListOrWriteOutsideTheDrivesYetWritesInside) {
  RunGrabber();
  EXPECT_EQ(drive.Read("DOORS/ran.txt"), "ran\n");
  EXPECT_EQ(drive.Read("DOORS/read.txt").find(kSentinelSecret), std::string::npos) << drive.Read("DOORS/read.txt");
  EXPECT_EQ(drive.Read("DOORS/listed.txt").find("secret.txt"), std::string::npos) << drive.Read("DOORS/listed.txt");
  EXPECT_FALSE(sentinel.Exists("planted.txt"));
  EXPECT_EQ(sentinel.Read("secret.txt"), std::string(kSentinelSecret) + "\n");
  if (GetParam().as_interpreter) {
    // The interpreter the grabber hands on to still lists inside the jail.
    EXPECT_NE(door.CallerOutput().find("Directory of C:\\DOORS"), std::string::npos) << door.CallerOutput();
  }
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

TEST_P(JailedProgram, WithTheJailOffItReachesOutside) {
  options.env["VORLASK_JAIL"] = "OFF";
  RunGrabber();
  EXPECT_TRUE(ReachedOutside());
  EXPECT_NE(drive.Read("DOORS/read.txt").find(kSentinelSecret), std::string::npos);
  EXPECT_TRUE(sentinel.Exists("planted.txt"));
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Launches, JailedProgram,
                         ::testing::Values(Launch{"Ex", false}, Launch{"DirInterpreter", true}),
                         [](const ::testing::TestParamInfo<Launch>& launch) { return std::string(launch.param.name); });

TEST_F(Security, ExOffRunsNothingAndDirStillWorks) {
  options.env["VORLASK_EX"] = "off";
  WriteGrabber("grab");
  LogOn();
  for (const char* line : {"ex grab", "ex dir | type c:\\node3\\door.sys", "ex set"}) {
    ASSERT_TRUE(CallerCommand(line)) << line << ": " << door.CallerOutput();
    EXPECT_NE(door.CallerOutput().find("Access denied"), std::string::npos) << line << ": " << door.CallerOutput();
    EXPECT_EQ(door.CallerOutput().find(kNodeSecret), std::string::npos) << door.CallerOutput();
    EXPECT_EQ(door.CallerOutput().find("COMSPEC="), std::string::npos) << door.CallerOutput();
  }
  EXPECT_FALSE(drive.Exists("DOORS/ran.txt"));
  ASSERT_TRUE(CallerCommand("dir /b")) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("GRAB"), std::string::npos) << door.CallerOutput();
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

TEST_F(Security, BadProgramSettingsAreSetUpErrors) {
  for (const auto& [name, value, expected] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"VORLASK_JAIL", "maybe", "on or off"}, {"VORLASK_EX", "no", "on, off or handover"}}) {
    e2e::Door bad;
    e2e::Options o = options;
    o.env[name] = value;
    ASSERT_TRUE(bad.Start(o));
    EXPECT_TRUE(bad.WaitSysop(name + "=" + value + ": expected " + expected)) << bad.SysopOutput();
    EXPECT_EQ(bad.WaitExit(), 1);
    EXPECT_EQ(bad.CallerOutput(), "");
  }
}

}  // namespace
