// EX's program on a terminal of its own, with the real binary: the caller sees what
// it writes and types to it, the sysop's screen shows it too, it holds neither the
// sysop's terminal nor the caller's channel, nothing it pushes into a terminal
// reaches the sysop, and nothing it starts outlives it or the door.
#include <signal.h>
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

constexpr Door::Duration kStarts(5000);
constexpr Door::Duration kWithinASecond(1000);

class ProgramTerminal : public e2e::RemoteSession {
 protected:
  // A script in the door's folder, as the caller names it.
  void Script(const std::string& name, const std::string& body) {
    drive.Write("DOORS/" + name, body);
    e2e::MakeExecutable(drive.path() + "/DOORS/" + name);
  }

  // The process id a script wrote into a file of the door's folder.
  pid_t PidIn(const std::string& name) {
    if (!e2e::WaitForFileContents(drive, "DOORS/" + name, kStarts)) return -1;
    return static_cast<pid_t>(std::stol(drive.Read("DOORS/" + name)));
  }

  // What a process's descriptors lead to.
  static std::set<std::string> Targets(pid_t pid) {
    std::set<std::string> targets;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      std::error_code link_ec;
      const auto target = std::filesystem::read_symlink(e.path(), link_ec);
      if (!link_ec) targets.insert(target.string());
    }
    return targets;
  }

  static bool Alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

  // How many processes have pid as their parent (orphans come to the door).
  static int ChildrenOf(pid_t pid) {
    int children = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = e.path().filename().string();
      if (name.find_first_not_of("0123456789") == std::string::npos && ParentOf(std::stoi(name)) == pid) ++children;
    }
    return children;
  }

  // A process's parent, from its status.
  static pid_t ParentOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("PPid:", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(5)));
    }
    return -1;
  }
};

// The caller's case reaches the program: sh opens the lower-case script it names,
// whose output reaches both screens and whose read gets the caller's line.
TEST_F(ProgramTerminal, AScriptTalksWithTheCallerOnBothScreens) {
  drive.Write("DOORS/s.sh", "printf 'Your name? '\nread name\necho \"Hello, $name.\"\n");
  LogOn();
  door.ForgetOutput();
  door.CallerType("ex sh s.sh\r");
  ASSERT_TRUE(door.WaitCaller("Your name? ", kStarts)) << door.CallerOutput();
  door.CallerType("Bob\r");
  ASSERT_TRUE(door.WaitCaller("Hello, Bob.")) << door.CallerOutput();
  ASSERT_TRUE(door.WaitCaller(kDoorPrompt)) << door.CallerOutput();
  EXPECT_TRUE(door.WaitSysop("Hello, Bob.")) << door.SysopOutput();
  // The prompt comes on a line of its own below the program's output.
  EXPECT_NE(door.CallerOutput().find("Hello, Bob.\r\n"), std::string::npos) << door.CallerOutput();
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// What a program writes just before it ends reaches the caller whole.
TEST_F(ProgramTerminal, AProgramsWholeOutputReachesTheCaller) {
  LogOn();
  door.ForgetOutput();
  door.CallerType("ex seq 1 30000\r");
  ASSERT_TRUE(door.WaitCaller("29999\r\n30000\r\n", Door::Duration(20000))) << door.CallerBytesReceived();
  ASSERT_TRUE(door.WaitCaller(kDoorPrompt));
  EXPECT_NE(door.CallerOutput().find("\r\n15000\r\n15001\r\n"), std::string::npos);
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// Seen from outside while it runs, neither the program nor the interpreter that
// started it holds the sysop's terminal or the caller's channel.
TEST_F(ProgramTerminal, NeitherTheSysopsTerminalNorTheCallersChannelIsTheProgramsToHold) {
  Script("waiter", "#!/bin/sh\necho $$ > waiter.pid\nread line\n");
  LogOn();
  const std::set<std::string> door_targets = Targets(door.pid());
  ASSERT_FALSE(door_targets.empty());
  door.CallerType("ex waiter\r");
  const pid_t program = PidIn("waiter.pid");
  ASSERT_GT(program, 1);
  for (pid_t pid : {program, ParentOf(program)}) {
    for (const std::string& target : Targets(pid)) {
      if (target.rfind("/dev/pts/", 0) == 0 || target.rfind("socket:", 0) == 0) {
        // Only the program's own terminal: none the door has open.
        EXPECT_EQ(door_targets.count(target), 0u) << "the program holds the door's " << target;
      }
    }
  }
  door.ForgetOutput();
  door.CallerType("\r");
  ASSERT_TRUE(door.WaitCaller(kDoorPrompt));
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// Keys typed while a program runs that it never reads go on to the prompt, as DOS
// leaves type-ahead for whatever reads next: a whole line runs as a command once
// the program has ended, and a line not finished waits at the prompt for its end.
TEST_F(ProgramTerminal, KeysTheProgramLeftUnreadGoOnToThePrompt) {
  const std::string kBannerLine = "A DOS command prompt for your callers";
  Script("busy", "#!/bin/sh\necho started\nsleep 1\n");
  LogOn();
  for (const std::string typed_ahead : {"ver\r", "ver"}) {
    door.ForgetOutput();
    door.CallerType("ex busy\r");
    ASSERT_TRUE(door.WaitCaller("started", kStarts)) << door.CallerOutput();
    door.CallerType(typed_ahead);
    if (typed_ahead.back() != '\r') {
      ASSERT_TRUE(door.WaitCaller(std::string(kDoorPrompt) + "\x1b[Kver", kStarts)) << door.CallerOutput();
      door.CallerType("\r");
    }
    ASSERT_TRUE(door.WaitCaller(kBannerLine, kStarts)) << typed_ahead << ": " << door.CallerOutput();
    ASSERT_TRUE(door.WaitCaller(kDoorPrompt)) << door.CallerOutput();
  }
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// A program that pushes a command line into every terminal it has reaches only its
// own: the sysop's terminal never gets it, during the session or after it.
TEST_F(ProgramTerminal, KeysPushedIntoATerminalNeverReachTheSysop) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3";
  drive.Write("DOORS/push.py",
              "import fcntl, os, termios\n"
              "line = b'md pushed\\r'\n"
              "fds = list(range(0, 64))\n"
              "try:\n    fds.append(os.open('/dev/tty', os.O_RDWR))\nexcept OSError:\n    pass\n"
              "for fd in fds:\n"
              "    for c in line:\n"
              "        try:\n            fcntl.ioctl(fd, termios.TIOCSTI, bytes([c]))\n"
              "        except OSError:\n            break\n"
              "print('pushed')\n");
  LogOn();
  ASSERT_TRUE(CallerCommand("ex python3 push.py", kDoorPrompt, kStarts)) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("pushed"), std::string::npos) << "the program did not run";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(CallerCommand("ver"));
  EXPECT_FALSE(drive.Exists("DOORS/pushed")) << "pushed keys ran as the sysop's";
  EXPECT_EQ(door.CallerOutput().find("md pushed"), std::string::npos) << door.CallerOutput();
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
  EXPECT_FALSE(drive.Exists("DOORS/pushed"));
}

// A program that leaves its session with setsid is gone when the prompt comes back.
TEST_F(ProgramTerminal, AProgramThatLeftItsSessionIsGoneWhenExReturns) {
  Script("escape", "#!/bin/sh\nsetsid -f sh -c 'echo $$ > escaped.pid; exec sleep 1000'\n"
                   "while [ ! -s escaped.pid ]; do sleep 0.01; done\necho started\n");
  LogOn();
  ASSERT_TRUE(CallerCommand("ex escape", kDoorPrompt, kStarts)) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("started"), std::string::npos) << door.CallerOutput();
  const pid_t escaped = PidIn("escaped.pid");
  ASSERT_GT(escaped, 1);
  EXPECT_FALSE(Alive(escaped)) << "the escaped program outlives EX";
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// The caller drops while a program and one that left its session run: both are gone
// within a second, with the door.
TEST_F(ProgramTerminal, TheCallersDropEndsTheProgramAndAllItStartedWithinASecond) {
  Script("stay", "#!/bin/sh\nsetsid -f sh -c 'echo $$ > escaped.pid; exec sleep 1000'\n"
                 "echo $$ > stay.pid\nexec sleep 1000\n");
  LogOn();
  door.CallerType("ex stay\r");
  const pid_t escaped = PidIn("escaped.pid");
  const pid_t program = PidIn("stay.pid");
  ASSERT_GT(escaped, 1);
  ASSERT_GT(program, 1);
  const auto dropped = std::chrono::steady_clock::now();
  door.CallerHangUp();
  const int code = door.WaitExit(Door::Duration(3000));
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - dropped);
  std::printf("the door and its programs ended %lld ms after the drop\n", static_cast<long long>(took.count()));
  EXPECT_LT(took.count(), kWithinASecond.count());
  EXPECT_FALSE(Alive(program));
  EXPECT_FALSE(Alive(escaped));
  ExpectCleanEnd(code, 0, true);
}

}  // namespace

namespace {

// A program that leaves a thousand children behind: none is left when the prompt
// comes back; and a program that is not there gets the interpreter's DOS message.
TEST_F(ProgramTerminal, AThousandChildrenEndWithTheirProgramAndAMissingOneIsADosMessage) {
  Script("swarm", "#!/bin/sh\ni=0\nwhile [ $i -lt 1000 ]; do sleep 1000 & i=$((i+1)); done\n"
                  "echo $! > last.pid\necho swarmed\n");
  LogOn();
  ASSERT_TRUE(CallerCommand("ex swarm", kDoorPrompt, Door::Duration(30000))) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("swarmed"), std::string::npos) << door.CallerOutput();
  EXPECT_FALSE(Alive(PidIn("last.pid")));
  EXPECT_EQ(ChildrenOf(door.pid()), 0) << "a child of the program is left to the door";
  ASSERT_TRUE(CallerCommand("ex nosuchprogram"));
  EXPECT_NE(door.CallerOutput().find("Bad command or file name"), std::string::npos) << door.CallerOutput();
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

// A program that floods a caller who never reads: the door's memory stays bounded
// and the sysop's Alt-H still ends the session, the program with it.
TEST_F(ProgramTerminal, AFloodToACallerWhoNeverReadsStillEndsOnAltH) {
  options.small_caller_buffers = true;
  Script("flood", "#!/bin/sh\necho $$ > flood.pid\nexec yes 'a line the caller never reads'\n");
  LogOn();
  door.CallerStopsReading();
  door.CallerType("ex flood\r");
  const pid_t program = PidIn("flood.pid");
  ASSERT_GT(program, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(door.Running());
  door.SysopType("\x1b" "h");  // Alt-H on the sysop's terminal
  const int code = door.WaitExit(Door::Duration(5000));
  std::printf("peak memory of the door: %ld KiB\n", door.PeakMemoryKiB());
  EXPECT_LT(door.PeakMemoryKiB(), e2e::kMemoryBoundKiB);
  EXPECT_FALSE(Alive(program));
  ExpectCleanEnd(code, 0, true);
}

// With VORLASK_EX=handover a door program written for it gets the caller's channel
// as the descriptor its port map names, and /dev/null, never the sysop's terminal,
// as its standard streams.
TEST_F(ProgramTerminal, HandoverGivesTheProgramTheCallersChannelAndNothingElse) {
  options.env["VORLASK_EX"] = "handover";
  Script("talk", "#!/bin/sh\necho \"$VORLASK_PORTS\" > ports.txt\nreadlink /proc/$$/fd/0 > stdin.txt\n"
                 "printf 'handed over' >&3\n");
  LogOn();
  ASSERT_TRUE(CallerCommand("ex talk", kDoorPrompt, kStarts)) << door.CallerOutput();
  EXPECT_NE(door.CallerOutput().find("handed over"), std::string::npos) << door.CallerOutput();
  EXPECT_EQ(drive.Read("DOORS/ports.txt"), "COM1=fd:3,raw\n");
  EXPECT_EQ(drive.Read("DOORS/stdin.txt"), "/dev/null\n");
  door.CallerType("exit\r");
  ExpectCleanEnd(door.WaitExit(), 0, false);
}

}  // namespace
