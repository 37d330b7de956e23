// Faults with the real binary: the caller hangs up or the BBS signals the door at
// every kind of point in a session (the prompt, a long display, a More prompt, the
// chat, a DIR or EX whose program is still running, one that ignores the hang-up
// and termination signals, a DIR waiting for another node's capture); the BBS kills
// the door while a program runs; two nodes list one folder; the disk fills during
// DIR and during COPY; the current directory cannot be written; COMSPEC names
// nothing; the program run crashes or is killed; the drop file is broken or huge.
// After each, the door ends (or goes on) as a BBS expects: exit code 0 (1 for a
// set-up error), no capture file left, the sysop's terminal restored, nothing
// running and nothing holding the caller's channel.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/remote_session.h"

namespace {

using e2e::Door;
using e2e::kDoorPrompt;

constexpr int kBigDirectoryFiles = 5000;  // a listing far larger than every buffer on the way
constexpr int kPagedDirectoryFiles = 60;
// A BBS that hangs a caller up expects the door gone within a second; the test
// prints how long it took and allows more, since a loaded machine (a parallel test
// run, the sanitizer) slows the last flush to a caller with tiny buffers.
constexpr Door::Duration kGoneWithin(5000);
constexpr Door::Duration kChildStarts(5000);

// Where the session stands when the hang-up comes.
enum class Point { kPrompt, kLongDisplay, kMorePrompt, kChat, kDirProgram, kExProgram, kExTrapper };
// How the hang-up comes.
enum class End {
  kCallerCloses,            // the line drops: end of file on the caller's channel
  kSighup,                  // the BBS signals the hang-up, the channel stays open
  kCallerClosesThenSighup,  // both, as a BBS does when its caller's connection drops
  kSigterm,                 // the BBS asks the door to end
  kSigkill,                 // the BBS kills the door: what it started must go with it
};

struct Scenario {
  Point point;
  End end;
  // A socket pair, or a pty as most BBSes hand it over: its controlling terminal, so
  // closing it also sends SIGHUP to the door.
  e2e::Caller caller = e2e::Caller::kSocketPair;
};

const char* PointName(Point p) {
  switch (p) {
    case Point::kPrompt:
      return "Prompt";
    case Point::kLongDisplay:
      return "LongDisplay";
    case Point::kMorePrompt:
      return "MorePrompt";
    case Point::kChat:
      return "Chat";
    case Point::kDirProgram:
      return "DirProgram";
    case Point::kExProgram:
      return "ExProgram";
    case Point::kExTrapper:
      return "ExTrapper";
  }
  return "";
}

const char* EndName(End e) {
  switch (e) {
    case End::kCallerCloses:
      return "CallerCloses";
    case End::kSighup:
      return "Sighup";
    case End::kCallerClosesThenSighup:
      return "CallerClosesThenSighup";
    case End::kSigterm:
      return "Sigterm";
    case End::kSigkill:
      return "Sigkill";
  }
  return "";
}

// Every point with every end on a socket: a bare dropped line while a program runs
// too, as under socat, inetd or systemd, where no SIGHUP follows (the door watches
// the released channel for the hang-up meanwhile). On a pty, the dropped line at
// every point. The door killed while the interpreter runs a program (the program
// that ignores the signals included, on a pty too, whose foreground the program's
// group holds then): the interpreter ends the program's group.
std::vector<Scenario> AllScenarios() {
  std::vector<Scenario> all;
  for (Point p : {Point::kPrompt, Point::kLongDisplay, Point::kMorePrompt, Point::kChat, Point::kDirProgram,
                  Point::kExProgram, Point::kExTrapper}) {
    for (End e : {End::kCallerCloses, End::kSighup, End::kCallerClosesThenSighup, End::kSigterm}) {
      all.push_back({p, e});
    }
    all.push_back({p, End::kCallerCloses, e2e::Caller::kPty});
  }
  for (Point p : {Point::kExProgram, Point::kExTrapper}) all.push_back({p, End::kSigkill});
  all.push_back({Point::kExTrapper, End::kSigkill, e2e::Caller::kPty});
  return all;
}

class FaultSession : public e2e::RemoteSession {
 protected:
  // A command interpreter that notes it runs, sleeps, then runs the real one.
  void UseSlowInterpreter() {
    const std::string script = drive.path() + "/UTILS/slowcmd";
    drive.Write("UTILS/slowcmd", "#!/bin/sh\necho $$ > " + drive.path() + "/started\nsleep 30\nexec " +
                                     e2e::BuildDir() + "/vcmd \"$@\"\n");
    e2e::MakeExecutable(script);
    options.env["COMSPEC"] = script;
  }

  // A program for EX that notes it runs and sleeps.
  void WriteSleeper() {
    drive.Write("DOORS/sleeper", "#!/bin/sh\necho $$ > " + drive.path() + "/started\nexec sleep 30\n");
    e2e::MakeExecutable(drive.path() + "/DOORS/sleeper");
  }

  // A program for EX that ignores the hang-up and termination signals (the sleep it
  // starts inherits that), notes it runs and sleeps: only a kill ends it.
  void WriteTrapper() {
    drive.Write("DOORS/trapper",
                "#!/bin/sh\ntrap '' HUP TERM\necho $$ > " + drive.path() + "/started\nsleep 30\nsleep 30\n");
    e2e::MakeExecutable(drive.path() + "/DOORS/trapper");
  }
  // A lock on a folder of the drive as another node's capture took it, held while
  // the object lives.
  class OtherNodeLock {
   public:
    explicit OtherNodeLock(const std::string& dir) : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
      held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~OtherNodeLock() {
      if (fd_ >= 0) close(fd_);
    }
    OtherNodeLock(const OtherNodeLock&) = delete;
    OtherNodeLock& operator=(const OtherNodeLock&) = delete;
    bool held() const { return held_; }

   private:
    int fd_;
    bool held_ = false;
  };
};

class HangUpAt : public FaultSession, public ::testing::WithParamInterface<Scenario> {
 protected:
  // Brings the session to the point.
  void ReachPoint(Point point) {
    switch (point) {
      case Point::kPrompt:
        break;
      case Point::kLongDisplay:
        door.CallerType("dir big\r");
        ASSERT_TRUE(door.WaitCaller("Directory of C:\\DOORS\\BIG")) << door.CallerOutput();
        // The caller's terminal takes no more: the door is held inside the listing.
        door.CallerStopsReading();
        break;
      case Point::kMorePrompt:
        door.CallerType("dir sixty /p\r");
        ASSERT_TRUE(door.WaitCaller("Press enter to continue...")) << door.CallerOutput();
        break;
      case Point::kChat:
        door.SysopType("\x1b" "c");  // Alt-C on the sysop's terminal
        ASSERT_TRUE(door.WaitCaller("You are now in CHAT")) << door.CallerOutput();
        door.CallerType("hello");
        ASSERT_TRUE(door.WaitCaller("hello"));
        break;
      case Point::kDirProgram:
        door.CallerType("dir\r");
        ASSERT_TRUE(e2e::WaitForFile(drive, "started", kChildStarts));
        break;
      case Point::kExProgram:
        door.CallerType("ex sleeper\r");
        ASSERT_TRUE(e2e::WaitForFile(drive, "started", kChildStarts));
        break;
      case Point::kExTrapper:
        door.CallerType("ex trapper\r");
        ASSERT_TRUE(e2e::WaitForFile(drive, "started", kChildStarts));
        break;
    }
  }

  void Hang(End end) {
    switch (end) {
      case End::kCallerCloses:
        door.CallerHangUp();
        break;
      case End::kSighup:
        door.Signal(SIGHUP);
        break;
      case End::kCallerClosesThenSighup:
        door.CallerHangUp();
        door.Signal(SIGHUP);
        break;
      case End::kSigterm:
        door.Signal(SIGTERM);
        break;
      case End::kSigkill:
        door.Signal(SIGKILL);
        break;
    }
  }

  // After the door was killed: nothing it started is left and nothing holds the
  // caller's channel (no exit procedure ran, so the terminal and files are as left).
  void ExpectNothingOutlivesIt(int code) {
    EXPECT_EQ(code, 128 + SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    EXPECT_TRUE(door.NoProcessLeft(kGoneWithin)) << "a process the door started outlives it";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    std::printf("what the door started was gone %lld ms after its end\n", static_cast<long long>(took.count()));
    EXPECT_FALSE(door.CallerChannelHeld()) << "the caller is still connected to some process";
  }
};

TEST_P(HangUpAt, DoorEndsAtOnceAndLeavesNothingBehind) {
  const Scenario s = GetParam();
  options.caller = s.caller;
  options.small_caller_buffers = true;
  if (s.point == Point::kLongDisplay) e2e::FillDirectory(drive, "DOORS/BIG", kBigDirectoryFiles);
  if (s.point == Point::kMorePrompt) e2e::FillDirectory(drive, "DOORS/SIXTY", kPagedDirectoryFiles);
  if (s.point == Point::kDirProgram) UseSlowInterpreter();
  if (s.point == Point::kExProgram) WriteSleeper();
  if (s.point == Point::kExTrapper) WriteTrapper();
  LogOn();
  ReachPoint(s.point);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(door.Running());

  const auto hung_up = std::chrono::steady_clock::now();
  Hang(s.end);
  const int code = door.WaitExit(kGoneWithin);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - hung_up);
  std::printf("the door ended %lld ms after the hang-up\n", static_cast<long long>(took.count()));
  if (s.end == End::kSigkill) {
    ExpectNothingOutlivesIt(code);
    return;
  }
  // A termination request is no hang-up: the door ends without the message.
  ExpectCleanEnd(code, 0, s.end != End::kSigterm);
}

INSTANTIATE_TEST_SUITE_P(Faults, HangUpAt, ::testing::ValuesIn(AllScenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& param_info) {
                           return std::string(PointName(param_info.param.point)) + "_" + EndName(param_info.param.end) +
                                  (param_info.param.caller == e2e::Caller::kPty ? "_Pty" : "");
                         });

}  // namespace

// What DIR and EX do when the program they run cannot run well.
class BrokenProgram : public FaultSession {};

// A file-size limit stands in for the full disk: a listing far larger than the
// limit still reaches the caller whole, since DIR writes no file at all.
TEST_F(BrokenProgram, DiskFullStillListsAndLeavesNothing) {
  e2e::FillDirectory(drive, "DOORS/BIG", kBigDirectoryFiles);
  options.file_size_limit = 16384;  // the listing of 5000 entries is far larger
  LogOn();
  ASSERT_TRUE(CallerCommand("dir big")) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("5002 file(s)"), std::string::npos) << door.CallerOutput();
  EXPECT_TRUE(door.Running());
  EXPECT_EQ(CaptureFilesLeft(), std::vector<std::string>());
  ASSERT_TRUE(CallerCommand("ver"));
  EXPECT_NE(door.CallerOutput().find("Vorlask v1.0"), std::string::npos);
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// COMSPEC that names no program the door can run.
struct MissingInterpreter {
  const char* name;
  std::string comspec;  // relative to the drive's host directory when it starts without "/"
};

class NoInterpreter : public FaultSession, public ::testing::WithParamInterface<MissingInterpreter> {};

TEST_P(NoInterpreter, DirReportsExShowsNothingAndTheSessionGoesOn) {
  drive.Write("UTILS/plain.txt", "not a program\r\n");
  const std::string comspec = GetParam().comspec;
  options.env["COMSPEC"] = comspec.empty() || comspec[0] == '/' ? comspec : drive.path() + "/" + comspec;
  LogOn();
  ASSERT_TRUE(CallerCommand("dir")) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("Command interpreter not found"), std::string::npos) << door.CallerOutput();
  EXPECT_NE(door.SysopOutput().find("DIR: cannot start the command interpreter"), std::string::npos);
  ASSERT_TRUE(CallerCommand("ex ver")) << door.CallerOutput();
  EXPECT_EQ(door.CallerOutput().find("Version"), std::string::npos);
  ASSERT_TRUE(CallerCommand("ver"));
  EXPECT_NE(door.CallerOutput().find("Vorlask v1.0"), std::string::npos);
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

INSTANTIATE_TEST_SUITE_P(Faults, NoInterpreter,
                         ::testing::Values(MissingInterpreter{"Empty", ""},
                                           MissingInterpreter{"NoSuchFile", "/nonexistent/vcmd"},
                                           MissingInterpreter{"ADirectory", "UTILS"},
                                           MissingInterpreter{"NotExecutable", "UTILS/plain.txt"}),
                         [](const ::testing::TestParamInfo<MissingInterpreter>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A program that ends abnormally while the door waits for it.
enum class Death { kCrashesItself, kKilledFromOutside };

struct AbnormalEnd {
  const char* name;
  Death death;
  bool as_interpreter;  // run as COMSPEC by DIR, else as a program by EX
};

class ProgramDies : public FaultSession, public ::testing::WithParamInterface<AbnormalEnd> {};

TEST_P(ProgramDies, TheDoorTakesOverAgainAndGoesOn) {
  const AbnormalEnd a = GetParam();
  const std::string started = "echo $$ > " + drive.path() + "/started\n";
  const std::string body = a.death == Death::kCrashesItself ? "ulimit -c 0\n" + started + "kill -SEGV $$\n"
                                                            : started + "exec sleep 30\n";
  drive.Write("DOORS/dying", "#!/bin/sh\n" + body);
  e2e::MakeExecutable(drive.path() + "/DOORS/dying");
  if (a.as_interpreter) options.env["COMSPEC"] = drive.path() + "/DOORS/dying";
  LogOn();
  door.ForgetOutput();
  door.CallerType(a.as_interpreter ? "dir\r" : "ex dying\r");
  // The process number is read from the file: wait until the script has written it.
  ASSERT_TRUE(e2e::WaitForFileContents(drive, "started", kChildStarts));
  if (a.death == Death::kKilledFromOutside) {
    const int pid = std::stoi(drive.Read("started"));
    ASSERT_GT(pid, 1);
    kill(pid, SIGKILL);
  }
  ASSERT_TRUE(door.WaitCaller(kDoorPrompt)) << door.CallerOutput();
  if (a.as_interpreter) {
    EXPECT_NE(door.CallerOutput().find("No listing from the command interpreter"), std::string::npos)
        << door.CallerOutput();
  }
  ASSERT_TRUE(CallerCommand("ver"));
  EXPECT_NE(door.CallerOutput().find("Vorlask v1.0"), std::string::npos);
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

INSTANTIATE_TEST_SUITE_P(Faults, ProgramDies,
                         ::testing::Values(AbnormalEnd{"ExCrashes", Death::kCrashesItself, false},
                                           AbnormalEnd{"ExIsKilled", Death::kKilledFromOutside, false},
                                           AbnormalEnd{"InterpreterCrashes", Death::kCrashesItself, true},
                                           AbnormalEnd{"InterpreterIsKilled", Death::kKilledFromOutside, true}),
                         [](const ::testing::TestParamInfo<AbnormalEnd>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The door runs as an unprivileged user in a directory that user cannot write: DIR
// lists it, every change is refused.
TEST_F(FaultSession, ReadOnlyDirectoryListsAndRefusesEveryChange) {
  drive.Write("LOCKED/keep.txt", "kept\r\n");
  drive.MakeDir("LOCKED/SUB");
  namespace fs = std::filesystem;
  const fs::perms read_and_enter = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(drive.path(), read_and_enter | fs::perms::owner_write);
  fs::permissions(drive.path() + "/LOCKED", read_and_enter);
  options.unprivileged = true;
  LogOn();
  const std::string prompt = "C:\\LOCKED>";
  ASSERT_TRUE(CallerCommand("cd \\locked", prompt)) << door.CallerOutput();
  ASSERT_TRUE(CallerCommand("dir", prompt)) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("KEEP     TXT             6"), std::string::npos) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("4 file(s)"), std::string::npos) << door.CallerOutput();
  ASSERT_TRUE(CallerCommand("md new", prompt));
  EXPECT_NE(door.CallerOutput().find("Error creating directory NEW"), std::string::npos) << door.CallerOutput();
  ASSERT_TRUE(CallerCommand("del keep.txt", prompt));
  EXPECT_NE(door.CallerOutput().find("File not found"), std::string::npos) << door.CallerOutput();
  ASSERT_TRUE(CallerCommand("deltree sub", prompt));
  ASSERT_TRUE(CallerCommand("ver", prompt));
  EXPECT_NE(door.CallerOutput().find("Vorlask v1.0"), std::string::npos);
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
  EXPECT_EQ(drive.Read("LOCKED/keep.txt"), "kept\r\n");
  EXPECT_TRUE(drive.Exists("LOCKED/SUB"));
  EXPECT_FALSE(drive.Exists("LOCKED/new"));
}

// Two nodes in one folder.
class TwoNodes : public FaultSession {
 protected:
  // Starts node 2 in the same door folder, with its own drop file, and logs it on.
  void LogOnSecondNode() {
    drive.Write("NODE2/door.sys", e2e::DoorSys("Second Caller", 30));
    second_options = options;
    second_options.args = {"/D\\NODE2", "/N2"};
    ASSERT_TRUE(second.Start(second_options));
    ASSERT_TRUE(second.WaitCaller(kDoorPrompt)) << second.CallerOutput();
  }

  e2e::Options second_options;
  Door second;
};

// Node 1 waits at a More prompt for its caller; node 2's DIR in the same folder
// does not wait for that caller and finishes, and node 1's listing then goes on.
TEST_F(TwoNodes, OneNodesMorePromptKeepsNoOtherNodeWaiting) {
  e2e::FillDirectory(drive, "DOORS/SIXTY", kPagedDirectoryFiles);
  LogOn();
  LogOnSecondNode();
  if (HasFatalFailure()) return;
  door.CallerType("dir sixty /p\r");
  ASSERT_TRUE(door.WaitCaller("Press enter to continue...")) << door.CallerOutput();

  second.ForgetOutput();
  second.CallerType("dir sixty\r");
  ASSERT_TRUE(second.WaitCaller("bytes free", Door::Duration(5000))) << second.CallerOutput();
  ASSERT_TRUE(second.WaitCaller(kDoorPrompt));
  EXPECT_EQ(second.CallerOutput().find("Unable to"), std::string::npos) << second.CallerOutput();
  EXPECT_NE(second.CallerOutput().find("F0059"), std::string::npos);

  // Enter at each of node 1's More prompts, until its listing is through.
  door.ForgetOutput();
  for (int page = 0; page < 5 && !door.WaitCaller(kDoorPrompt, Door::Duration(500)); ++page) door.CallerType("\r");
  ASSERT_NE(door.CallerOutput().find(kDoorPrompt), std::string::npos) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("bytes free"), std::string::npos) << door.CallerOutput();
  EXPECT_EQ(CaptureFilesLeft(), std::vector<std::string>());
  for (Door* d : {&door, &second}) {
    d->CallerType("exit\r");
    EXPECT_EQ(d->WaitExit(), 0);
  }
  EXPECT_EQ(CaptureFilesLeft(), std::vector<std::string>());
}

// Another node holding the old capture lock of the folder keeps no DIR waiting:
// listings take no lock.
TEST_F(FaultSession, ADirNeverWaitsForAnotherNode) {
  LogOn();
  OtherNodeLock other(drive.path() + "/DOORS");
  ASSERT_TRUE(other.held());
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(CallerCommand("dir")) << door.CallerOutput();
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  EXPECT_LT(waited.count(), 2000);
  EXPECT_NE(door.CallerOutput().find("bytes free"), std::string::npos) << door.CallerOutput();
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// The interpreter's COPY through EX under a file-size limit (a full disk): the file
// it would replace is kept whole, and the copy is not reported as done.
TEST_F(BrokenProgram, CopyPastAFileSizeLimitKeepsTheOldTarget) {
  drive.Write("DOORS/big.bin", std::string(65536, 'b'));
  drive.Write("DOORS/target.txt", "the old target\r\n");
  options.file_size_limit = 16384;
  LogOn();
  ASSERT_TRUE(CallerCommand("ex copy big.bin target.txt")) << door.CallerOutput();
  EXPECT_TRUE(door.WaitSysop("Insufficient disk space")) << door.SysopOutput();
  EXPECT_TRUE(door.WaitSysop("0 file(s) copied")) << door.SysopOutput();
  EXPECT_EQ(door.SysopOutput().find("1 file(s) copied"), std::string::npos);
  EXPECT_EQ(drive.Read("DOORS/target.txt"), "the old target\r\n");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(drive.path() + "/DOORS")) {
    names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.bin", "target.txt", "vorlask.cfg"})) << "no part copy is left";
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// A drop file the door cannot use: a set-up error naming the file on the sysop's
// screen, exit code 1; a caller whose port the file named before its fault gets one
// line saying so, never the error.
struct BrokenDrop {
  const char* name;
  const char* config_type;
  const char* file;  // relative to the drive
  std::string contents;
  const char* message;
  bool caller_told = false;  // the file named the caller's port before its fault
};

class BrokenDropFile : public FaultSession, public ::testing::WithParamInterface<BrokenDrop> {};

TEST_P(BrokenDropFile, IsASetUpErrorNamingTheFile) {
  const BrokenDrop b = GetParam();
  drive.Write("DOORS/vorlask.cfg", e2e::CrLf({"Test BBS", "John Sysop", b.config_type, "38400"}));
  std::filesystem::remove(drive.path() + "/NODE1/door.sys");
  drive.Write(b.file, b.contents);
  ASSERT_TRUE(door.Start(options));
  EXPECT_TRUE(door.WaitSysop(b.message)) << door.SysopOutput();
  EXPECT_EQ(door.WaitExit(), 1);
  EXPECT_EQ(door.CallerOutput(), b.caller_told ? "The door cannot start; the sysop has been told.\r\n" : "");
  EXPECT_TRUE(door.SysopTerminalIsCanonical());
  EXPECT_TRUE(door.NoProcessLeft());
}

// The DOOR.SYS of a caller with its lines cut to n, and line 19 replaced when given.
std::string DoorSysCut(int n, const std::string& minutes = "") {
  vorlask_testing::LineChanges caller = vorlask_testing::DoorSysCaller("Jane Caller", 30);
  if (!minutes.empty()) caller[19] = minutes;
  return e2e::CrLf(vorlask_testing::DoorSysLines(caller, n));
}

// Eleven lines of a DORINFO1.DEF.
const std::string kDorinfoEleven = e2e::CrLf(vorlask_testing::DorinfoLines({{7, "JANE"}, {8, "CALLER"}}, 11));

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenDropFile,
    ::testing::Values(
        BrokenDrop{"EmptyDoorSys", "DOOR.SYS", "NODE1/door.sys", "", "HEY! DOOR.SYS Has fewer than 20 lines!"},
        BrokenDrop{"FiveLines", "DOOR.SYS", "NODE1/door.sys", DoorSysCut(5), "HEY! DOOR.SYS Has fewer than 20 lines!", true},
        BrokenDrop{"RandomBytes", "DOOR.SYS", "NODE1/DOOR.SYS", std::string("\x8e\x01\xfa\x00\x7fq\x1b[2J\xc3\x28", 12),
                   "HEY! DOOR.SYS Has fewer than 20 lines!"},
        BrokenDrop{"MinutesNotANumber", "DOOR.SYS", "NODE1/door.sys", DoorSysCut(20, "lots"),
                   "HEY! DOOR.SYS Line 19 (minutes left) is not a number!", true},
        BrokenDrop{"DorinfoElevenLines", "DORINFO.DEF", "NODE1/DORINFO1.DEF", kDorinfoEleven,
                   "HEY! DORINFO1.DEF Has fewer than 12 lines!", true}),
    [](const ::testing::TestParamInfo<BrokenDrop>& param_info) { return std::string(param_info.param.name); });

// A 200 MB DOOR.SYS (sparse: its first 20 lines, then nothing but zero bytes) is read
// only as far as the door needs it.
TEST_F(FaultSession, AHugeDropFileIsReadOnlyAsFarAsNeeded) {
  constexpr std::uintmax_t kHuge = 200u << 20;
  std::filesystem::resize_file(drive.path() + "/NODE1/door.sys", kHuge);
  LogOn();
  ASSERT_TRUE(CallerCommand("ver"));
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
  std::printf("peak memory of the door: %ld KiB\n", door.PeakMemoryKiB());
  EXPECT_LT(door.PeakMemoryKiB(), e2e::kMemoryBoundKiB);
}
