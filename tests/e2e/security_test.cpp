// What a hostile caller can reach with the real binary: DIR gives a listing and
// nothing else (no other node's drop file, no environment, no file written or
// deleted), programs run through EX or as DIR's interpreter are jailed to the
// mapped drives (and are not when VORLASK_JAIL is off), a jailed program reaches no
// TCP port (unless VORLASK_JAIL_NET allows it) and no other node's monitor, and
// VORLASK_EX=off runs nothing. The door runs as root in CI, which bypasses
// permission bits: only the jail keeps the sentinel folder out of reach.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/remote_session.h"

namespace {

using e2e::Door;

constexpr const char* kNodeSecret = "NODE3-PASSWORD-7Q4Z";
constexpr const char* kSentinelSecret = "OUTSIDE-SECRET-9K2X";
constexpr const char* kBadParameters = "Parameter format not correct";

class Security : public e2e::RemoteSession {
 protected:
  void SetUp() override {
    RemoteSession::SetUp();
    // Another node's drop file, its password line a secret.
    drive.Write("NODE3/door.sys",
                e2e::CrLf(vorlask_testing::DoorSysLines(
                    {{10, "Other Caller"}, {11, "Elsewhere"}, {14, kNodeSecret}}, 14)));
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

// A TCP listener on loopback, as a service of the BBS's host would be.
class LoopbackListener {
 public:
  LoopbackListener() { fd_ = e2e::ListenOnLoopback(8, port_); }
  ~LoopbackListener() {
    if (fd_ >= 0) close(fd_);
  }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct NetworkCase {
  const char* name;
  const char* jail;
  const char* jail_net;
  const char* outcome;  // what the program found
};

class JailedNetwork : public Security, public ::testing::WithParamInterface<NetworkCase> {};

// A program run with EX tries the listener with bash's /dev/tcp and notes the outcome
// in its drive.
TEST_P(JailedNetwork, ReachesALoopbackPortOnlyWhenAllowed) {
  LoopbackListener listener;
  ASSERT_GT(listener.Port(), 0);
  if (*GetParam().jail) options.env["VORLASK_JAIL"] = GetParam().jail;
  if (*GetParam().jail_net) options.env["VORLASK_JAIL_NET"] = GetParam().jail_net;
  drive.Write("DOORS/net", "#!/bin/bash\n"
                           "if (exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(listener.Port()) + ") 2>/dev/null\n"
                           "then echo connected; else echo denied; fi > " + drive.path() + "/DOORS/net.txt\n",
              true);
  LogOn();
  ASSERT_TRUE(CallerCommand("ex net")) << door.CallerOutput();
  EXPECT_EQ(drive.Read("DOORS/net.txt"), std::string(GetParam().outcome) + "\n");
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, JailedNetwork,
                         ::testing::Values(NetworkCase{"Jailed", "", "", "denied"},
                                           NetworkCase{"NetworkOff", "on", "OFF", "denied"},
                                           NetworkCase{"NetworkOn", "", "on", "connected"},
                                           NetworkCase{"JailOff", "off", "", "connected"}),
                         [](const ::testing::TestParamInfo<NetworkCase>& c) { return std::string(c.param.name); });

// A program on node 1 that goes for node 2's monitor socket: it tries to read the key
// beside it, connects, sends the key if it got it, attaches and types an MD into
// node 2's session, and notes in its drive what it read and which messages came back.
constexpr const char* kMonitorGrabber = R"(#!/usr/bin/python3
import socket, struct, sys, time
socket_path, out_path = open('peek.where').read().split()
notes = []
key = b''
try:
    key = open(socket_path + '.key', 'rb').read()
    notes.append('key read')
except OSError:
    notes.append('key denied')
def message(kind, payload=b''):
    return bytes([kind]) + struct.pack('<H', len(payload)) + payload
kinds = []
try:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(socket_path)
    notes.append('connected')
    s.sendall((message(20, key) if key else b'') + message(16) + message(17, b'md pwned\r'))
    s.settimeout(0.5)
    got = b''
    until = time.time() + 3
    while time.time() < until:
        try:
            chunk = s.recv(65536)
        except socket.timeout:
            continue
        if not chunk:
            break
        got += chunk
    at = 0
    while at + 3 <= len(got):
        kinds.append(got[at])
        at += 3 + (got[at + 1] | got[at + 2] << 8)
except OSError as e:
    notes.append('socket error ' + str(e.errno))
notes.append('messages ' + ' '.join(sorted(set(str(k) for k in kinds))))
open(out_path, 'w').write('\n'.join(notes) + '\n')
)";

class OtherNodesMonitor : public Security, public ::testing::WithParamInterface<bool> {
 protected:
  // Node 2: its own drive, headless, its monitor socket in a folder of its own.
  void StartNodeTwo() {
    other_drive.Write("DOORS/vorlask.cfg", e2e::CrLf({"Test BBS", "John Sysop", "DOOR.SYS", "38400"}));
    other_drive.Write("NODE2/door.sys", e2e::DoorSys("Other Caller", 30));
    e2e::Options two;
    two.working_directory = other_drive.path() + "/DOORS";
    two.env["VORLASK_DRIVES"] = "C=" + other_drive.path();
    two.env["VORLASK_CONSOLE"] = "none";
    two.env["VORLASK_MONITOR"] = socket_path;
    two.caller = e2e::Caller::kSocketPair;
    two.args = {"/D\\NODE2", "/N2"};
    ASSERT_TRUE(node_two.Start(two));
    ASSERT_TRUE(node_two.WaitCaller(e2e::kDoorPrompt)) << node_two.CallerOutput();
    ASSERT_TRUE(e2e::WaitUntil([&] { return access(socket_path.c_str(), F_OK) == 0; }, Door::Duration(3000)));
  }

  e2e::TempDir other_drive, sockets;
  const std::string socket_path = sockets.path() + "/node2.sock";
  Door node_two;
};

// Jailed, the program may connect the socket but cannot read the key: node 2 sends
// it the refusal alone (message 4), no info or screen, and its MD never runs there.
// With the jail off on node 1 it reads the key and takes node 2's typing over: what
// the key protects, and what it does not.
TEST_P(OtherNodesMonitor, AJailedProgramIsServedNothingAndItsKeysNeverReachTheNode) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "needs /usr/bin/python3";
  const bool jailed = GetParam();
  StartNodeTwo();
  if (!jailed) options.env["VORLASK_JAIL"] = "off";
  drive.Write("DOORS/peek", kMonitorGrabber, true);
  drive.Write("DOORS/peek.where", socket_path + " " + drive.path() + "/DOORS/peek.txt");
  LogOn();
  ASSERT_TRUE(CallerCommand("ex peek", e2e::kDoorPrompt, Door::Duration(15000))) << door.CallerOutput();
  const std::string notes = drive.Read("DOORS/peek.txt");
  if (jailed) {
    EXPECT_EQ(notes, "key denied\nconnected\nmessages 4\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // time for the MD, were it taken
    EXPECT_FALSE(other_drive.Exists("DOORS/pwned")) << node_two.CallerOutput();
    EXPECT_EQ(node_two.CallerOutput().find("md pwned"), std::string::npos) << node_two.CallerOutput();
  } else {
    EXPECT_EQ(notes, "key read\nconnected\nmessages 1 2\n");
    EXPECT_TRUE(e2e::WaitUntil([&] { return other_drive.Exists("DOORS/pwned"); }, Door::Duration(3000)))
        << node_two.CallerOutput();
  }
  EXPECT_TRUE(node_two.Running());
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
  node_two.CallerType("exit\r");
  EXPECT_EQ(node_two.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Jail, OtherNodesMonitor, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& jailed) {
                           return std::string(jailed.param ? "On" : "Off");
                         });

}  // namespace
