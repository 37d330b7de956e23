// The monitor socket with the real binary: a headless node serves it, `vorlask
// --monitor` on a pty of its own shows the node's screen and types as its local
// keyboard, other users are refused by their credentials, a reader that never reads
// holds nothing up, and `vorlask --list` finds the node.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/monitor/monitor_key.h"
#include "platform/monitor/monitor_protocol.h"
#include "tests/e2e/remote_session.h"
#include "tests/support/vterm_screen.h"

namespace {

using e2e::Door;
using testing_support::CallerScreen;
namespace proto = platform::monitor;
using Clock = std::chrono::steady_clock;

constexpr uid_t kNobody = 65534;
constexpr int kMonitorRows = 26;  // the screen and the help line

// `vorlask ARGS` on a pty of 80 x 26 (or another size), as a sysop runs the monitor
// in a terminal: the shared door runner, the monitor's terminal as its sysop's.
class MonitorProcess {
 public:
  // The pty's size for the next Start.
  void SetSize(unsigned short columns, unsigned short rows) {
    options_.sysop_columns = columns;
    options_.sysop_rows = rows;
  }
  // The sysop resizes the running monitor's terminal (the kernel signals it).
  void Resize(unsigned short columns, unsigned short rows) { runner_.ResizeSysopTerminal(columns, rows); }

  // With the environment env ("NAME=value" each) and the terminal's settings only;
  // uid is 0 (this user) or nobody's.
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env, uid_t uid = 0) {
    options_.args = args;
    options_.base_env = {"TERM=xterm-256color", "LANG=C.UTF-8"};
    for (const std::string& e : env) {
      const std::size_t eq = e.find('=');
      options_.env[e.substr(0, eq)] = e.substr(eq + 1);
    }
    options_.unprivileged = uid == kNobody;
    return runner_.Start(options_);
  }

  void Type(const std::string& bytes) { runner_.SysopType(bytes); }
  const std::string& Output() { return runner_.SysopOutput(); }

  // Waits until the screen, read through libvterm, satisfies test.
  template <typename Test>
  bool WaitScreen(Test test, int timeout_ms = 4000) {
    return runner_.WaitSysopUntil(
        [&](const std::string& output) {
          CallerScreen screen(CallerScreen::Encoding::kUtf8, kMonitorRows);
          screen.Feed(output);
          return test(screen);
        },
        Door::Duration(timeout_ms));
  }
  bool WaitText(const std::string& text, int timeout_ms = 4000) {
    return WaitScreen(
        [&](const CallerScreen& s) {
          for (int row = 1; row <= kMonitorRows; ++row) {
            if (s.Row(row).find(text) != std::string::npos) return true;
          }
          return false;
        },
        timeout_ms);
  }

  // The monitor's terminal modes as it left them: cooked again after raw mode.
  bool TerminalIsCanonical() const { return runner_.SysopTerminalIsCanonical(); }
  int WaitExit(int timeout_ms = 4000) { return runner_.WaitExit(Door::Duration(timeout_ms)); }

 private:
  e2e::Options options_ = [] {
    e2e::Options o;
    o.sysop_rows = kMonitorRows;
    return o;
  }();
  Door runner_;
};

// A reader on the socket speaking the protocol directly, the node's key sent first.
class RawReader {
 public:
  explicit RawReader(const std::string& path, int receive_buffer = 0) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    if (receive_buffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    std::string key;
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                 proto::ReadKeyFile(proto::KeyPathFor(path), key);
    if (connected_) Send(proto::MessageType::kProof, key);
  }
  ~RawReader() { close(fd_); }
  bool Connected() const { return connected_; }
  // The node has closed its end (seen without reading what waits).
  bool PeerClosed() const {
    pollfd p{fd_, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP)) != 0;
  }
  void Send(proto::MessageType type, std::string_view payload = {}) {
    std::string out;
    proto::AppendMessage(out, type, payload);
    ASSERT_EQ(write(fd_, out.data(), out.size()), static_cast<ssize_t>(out.size()));
  }
  // The role of the next info message (kNone at the timeout).
  proto::Role NextRole(int timeout_ms = 3000) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::uint8_t b[4096];
    while (Clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(fd_, b, sizeof b);
      if (n <= 0) break;
      std::size_t used = 0;
      while (used < static_cast<std::size_t>(n)) {
        used += decoder_.Feed(b + used, static_cast<std::size_t>(n) - used);
        if (!decoder_.Ready()) continue;
        proto::NodeInfo info;
        const bool is_info = decoder_.Type() == proto::MessageType::kInfo && proto::ParseInfo(decoder_.Payload(), info);
        decoder_.Take();
        if (is_info) {
          pending_.assign(reinterpret_cast<char*>(b) + used, static_cast<std::size_t>(n) - used);
          Refeed();
          return info.role;
        }
      }
    }
    return proto::Role::kNone;
  }

 private:
  // Bytes after an info message are fed again at the next look.
  void Refeed() {
    std::size_t used = 0;
    while (used < pending_.size()) {
      used += decoder_.Feed(reinterpret_cast<const std::uint8_t*>(pending_.data()) + used, pending_.size() - used);
      if (decoder_.Ready()) {
        proto::NodeInfo info;
        if (decoder_.Type() == proto::MessageType::kInfo && proto::ParseInfo(decoder_.Payload(), info)) {
          queued_.push_back(info.role);
        }
        decoder_.Take();
      }
    }
    pending_.clear();
  }

 public:
  std::vector<proto::Role> queued_;

 private:
  int fd_ = -1;
  bool connected_ = false;
  proto::Decoder decoder_;
  std::string pending_;
};

bool WaitForPath(const std::string& path, bool present, int timeout_ms = 3000) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < until) {
    if ((access(path.c_str(), F_OK) == 0) == present) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A node 1 session for Jane Caller on drive, the caller on a socket pair; env on
// top of the drive map.
e2e::Options NodeOptions(const e2e::TempDir& drive, std::map<std::string, std::string> env,
                         std::vector<std::string> args = {"/D\\NODE1"}) {
  drive.Write("DOORS/vorlask.cfg", e2e::CrLf({"Test BBS", "John Sysop", "DOOR.SYS", "38400"}));
  drive.Write("NODE1/door.sys", e2e::DoorSys("Jane Caller", 30));
  e2e::Options options;
  options.working_directory = drive.path() + "/DOORS";
  options.env = std::move(env);
  options.env["VORLASK_DRIVES"] = "C=" + drive.path();
  options.caller = e2e::Caller::kSocketPair;
  options.args = std::move(args);
  return options;
}

class Monitor : public e2e::RemoteSession {
 protected:
  void SetUp() override {
    RemoteSession::SetUp();
    socket_path = sockets.path() + "/node1.sock";
    options.env["VORLASK_CONSOLE"] = "none";
    options.env["VORLASK_MONITOR"] = socket_path;
    LogOn();
    ASSERT_TRUE(WaitForPath(socket_path, true)) << door.SysopOutput();
  }

  e2e::TempDir sockets;
  std::string socket_path;
};

// A terminal too small for the screen is told the size the monitor needs instead of
// a corner of the screen, and a resize that makes room brings the whole screen.
TEST_F(Monitor, ATooSmallTerminalIsToldTheSizeUntilItGrows) {
  MonitorProcess monitor;
  monitor.SetSize(70, 20);
  ASSERT_TRUE(monitor.Start({"--monitor", socket_path}, {}));
  EXPECT_TRUE(monitor.WaitText("This terminal is 70 x 20; the monitor needs 80 x 26")) << monitor.Output();
  EXPECT_EQ(monitor.Output().find("C:\\DOORS>"), std::string::npos) << monitor.Output();
  monitor.Resize(80, 26);
  EXPECT_TRUE(monitor.WaitText("C:\\DOORS>")) << monitor.Output();
  EXPECT_TRUE(monitor.WaitText("Ctrl-] detaches")) << monitor.Output();
  monitor.Type("\x1d");  // Ctrl-]
  EXPECT_EQ(monitor.WaitExit(), 0);
}

// The monitor draws the node's screen with its status row and follows it live; its
// Alt-C opens the chat, where its typing reaches the caller and the caller's reaches
// it; Ctrl-] detaches and the session goes on.
TEST_F(Monitor, ShowsTheScreenChatsAndDetachesWhileTheSessionGoesOn) {
  MonitorProcess monitor;
  ASSERT_TRUE(monitor.Start({"--monitor", socket_path}, {}));
  EXPECT_TRUE(monitor.WaitText("C:\\DOORS>")) << monitor.Output();
  EXPECT_TRUE(monitor.WaitScreen([](const CallerScreen& s) {
    return s.Row(25).find("Node #1") != std::string::npos && s.Row(25).find("Jane Caller") != std::string::npos;
  })) << monitor.Output();
  EXPECT_TRUE(monitor.WaitText("Ctrl-] detaches"));

  ASSERT_TRUE(CallerCommand("ver"));
  EXPECT_TRUE(monitor.WaitScreen([](const CallerScreen& s) {
    for (int row = 1; row <= 24; ++row) {
      if (s.Row(row).find("C:\\DOORS>ver") != std::string::npos) return true;
    }
    return false;
  })) << monitor.Output();

  door.ForgetOutput();
  monitor.Type(
      "\x1b"
      "c");  // Alt-C
  EXPECT_TRUE(door.WaitCaller("You are now in CHAT")) << door.CallerOutput();
  EXPECT_TRUE(monitor.WaitText("You are now in CHAT"));
  monitor.Type("hello caller");
  EXPECT_TRUE(door.WaitCaller("hello caller")) << door.CallerOutput();
  door.CallerType(" and hi sysop");
  EXPECT_TRUE(monitor.WaitText("hello caller and hi sysop")) << monitor.Output();
  monitor.Type(
      "\x1b"
      "c");  // Alt-C again ends the chat
  EXPECT_TRUE(door.WaitCaller("Chat with ya later")) << door.CallerOutput();

  monitor.Type("\x1d");  // Ctrl-]
  EXPECT_EQ(monitor.WaitExit(), 0);
  EXPECT_NE(monitor.Output().find("Detached from node 1"), std::string::npos);
  EXPECT_TRUE(monitor.TerminalIsCanonical()) << "raw mode is undone at the detach";
  EXPECT_TRUE(CallerCommand("ver")) << door.CallerOutput();
  EXPECT_TRUE(door.Running());
}

// Alt-H from the monitor hangs the caller up: the door ends with exit code 0, the
// monitor says the node has ended, and the socket is gone.
TEST_F(Monitor, AltHHangsTheCallerUpAndTheSocketGoes) {
  MonitorProcess monitor;
  ASSERT_TRUE(monitor.Start({"--monitor", socket_path}, {}));
  ASSERT_TRUE(monitor.WaitText("C:\\DOORS>")) << monitor.Output();
  monitor.Type(
      "\x1b"
      "h");  // Alt-H
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(monitor.WaitExit(), 0);
  EXPECT_NE(monitor.Output().find("Node 1 has ended."), std::string::npos) << monitor.Output();
  EXPECT_TRUE(monitor.TerminalIsCanonical()) << "raw mode is undone at the node's end";
  EXPECT_TRUE(WaitForPath(socket_path, false));
}

// Another user is refused by the node's credential check, not by the file's mode:
// the socket is opened to everyone for the test, so the connection itself succeeds
// and the refusal is the node's own message. The session goes on.
TEST_F(Monitor, AnotherUserIsRefusedByItsCredentials) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the monitor as another user";
  ASSERT_EQ(chmod(sockets.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(socket_path.c_str(), 0666), 0);
  MonitorProcess stranger;
  ASSERT_TRUE(stranger.Start({"--monitor", socket_path}, {}, kNobody));
  EXPECT_EQ(stranger.WaitExit(), 1);
  EXPECT_NE(stranger.Output().find("refuses user 65534"), std::string::npos) << stranger.Output();
  EXPECT_TRUE(CallerCommand("ver")) << door.CallerOutput();
}

// Several readers, one typist: the first to attach types, the next watches and its
// keys are not taken, until it takes over; when the typist leaves, a watcher types.
TEST_F(Monitor, TheFirstReaderTypesUntilAnotherTakesOver) {
  auto first = std::make_unique<RawReader>(socket_path);
  RawReader second(socket_path);
  ASSERT_TRUE(first->Connected() && second.Connected());
  first->Send(proto::MessageType::kAttach);
  EXPECT_EQ(first->NextRole(), proto::Role::kTypist);
  second.Send(proto::MessageType::kAttach);
  EXPECT_EQ(second.NextRole(), proto::Role::kWatcher);

  door.ForgetOutput();
  second.Send(proto::MessageType::kKeys, "x");
  first->Send(proto::MessageType::kKeys, "ver\r");
  EXPECT_TRUE(door.WaitCaller("Vorlask v")) << door.CallerOutput();
  EXPECT_EQ(door.CallerOutput().find('x'), std::string::npos) << door.CallerOutput();

  second.Send(proto::MessageType::kTakeOver);
  EXPECT_EQ(second.NextRole(), proto::Role::kTypist);
  EXPECT_EQ(first->NextRole(), proto::Role::kWatcher);
  second.Send(proto::MessageType::kAttach);  // once is enough: no second role
  first.reset();
  door.ForgetOutput();
  second.Send(proto::MessageType::kKeys, "echo ok\r");
  EXPECT_TRUE(door.WaitCaller("ok")) << door.CallerOutput();
}

// A reader that attaches and never reads must not hold up the caller's DIR /S: the
// node skips its frames while its backlog stands, and drops it once the backlog has
// not drained for a few seconds; every listing reaches the caller in full meanwhile.
TEST_F(Monitor, AReaderThatNeverReadsDoesNotHoldUpADirListing) {
  for (int d = 0; d < 40; ++d) {
    for (int f = 0; f < 50; ++f) drive.Write("DOORS/D" + std::to_string(d) + "/F" + std::to_string(f) + ".TXT", "x");
  }
  RawReader stuck(socket_path);
  ASSERT_TRUE(stuck.Connected());
  stuck.Send(proto::MessageType::kAttach);
  const auto start = Clock::now();
  int listings = 0;
  while (!stuck.PeerClosed() && Clock::now() - start < std::chrono::seconds(20)) {
    ASSERT_TRUE(CallerCommand("dir /s", e2e::kDoorPrompt, Door::Duration(10000))) << door.CallerOutput();
    ASSERT_NE(door.CallerOutput().find("Total files listed"), std::string::npos);
    ++listings;
  }
  EXPECT_TRUE(stuck.PeerClosed()) << "dropped after " << listings << " listings";
  EXPECT_TRUE(CallerCommand("ver"));
}

// A node started in a terminal (the sysop's console) with its monitor socket, up to
// the caller's first prompt.
class MonitorWithConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(door.Start(NodeOptions(drive, {{"VORLASK_MONITOR", path}})));
    ASSERT_TRUE(door.WaitCaller(e2e::kDoorPrompt));
  }
  e2e::TempDir drive, sockets;
  const std::string path = sockets.path() + "/node1.sock";
  Door door;
};

// A node started in a terminal serves the monitor too, and the monitor shows what
// the console draws: the two screens, read through libvterm, hold the same rows.
TEST_F(MonitorWithConsole, ShowsWhatTheConsoleDraws) {
  ASSERT_TRUE(WaitForPath(path, true));
  door.CallerType("ver\r");
  ASSERT_TRUE(door.WaitSysop("A DOS command prompt"));
  ASSERT_TRUE(door.WaitCaller(std::string("prompt for your callers")));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // both drawn at rest
  MonitorProcess monitor;
  ASSERT_TRUE(monitor.Start({"--monitor", path}, {}));
  CallerScreen console(CallerScreen::Encoding::kUtf8);
  console.Feed(door.SysopOutput());
  EXPECT_TRUE(monitor.WaitScreen([&](const CallerScreen& s) {
    for (int row = 1; row <= CallerScreen::kRows; ++row) {
      if (s.Row(row) != console.Row(row)) return false;
    }
    return s.CursorRow() == console.CursorRow() && s.CursorColumn() == console.CursorColumn();
  })) << monitor.Output();
  monitor.Type("\x1d");
  EXPECT_EQ(monitor.WaitExit(), 0);
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

// The sysop closes the console's window during a remote session: the kernel's
// hang-up of the terminal is not the caller's, so the node goes on headless, the
// caller is told nothing and the monitor still attaches and shows the session. A
// SIGHUP the BBS sends is still carrier loss. The fault pinned down: the console's
// SIGHUP was taken for the caller hanging up.
TEST_F(MonitorWithConsole, TheConsoleClosingLeavesTheCallerOnAndTheMonitorAttachable) {
  ASSERT_TRUE(door.WaitSysop("Time Left:"));
  door.SysopTerminalCloses();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(door.Running());
  door.ForgetOutput();
  door.CallerType("ver\r");
  ASSERT_TRUE(door.WaitCaller("prompt for your callers")) << door.CallerOutput();
  ASSERT_TRUE(door.WaitCaller(e2e::kDoorPrompt));
  EXPECT_EQ(door.CallerOutput().find("Hung up"), std::string::npos);

  MonitorProcess monitor;
  ASSERT_TRUE(monitor.Start({"--monitor", path}, {}));
  EXPECT_TRUE(monitor.WaitScreen([](const CallerScreen& s) {
    return s.Row(25).find("Jane Caller") != std::string::npos;
  })) << monitor.Output();
  door.CallerType("vorlask-after");
  EXPECT_TRUE(monitor.WaitText("vorlask-after")) << monitor.Output();
  monitor.Type("\x1d");
  EXPECT_EQ(monitor.WaitExit(), 0);

  door.Signal(SIGHUP);
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.CallerOutput().find("Hung up"), std::string::npos) << "the caller is never told";
}

// A default folder open to others is refused with a message on the headless node's
// standard error, and the session runs on without a socket.
TEST(MonitorFolder, AnOpenFolderIsRefusedAndTheNodeRunsWithoutASocket) {
  e2e::TempDir runtime, drive;
  ASSERT_EQ(mkdir((runtime.path() + "/vorlask").c_str(), 0755), 0);
  ASSERT_EQ(chmod((runtime.path() + "/vorlask").c_str(), 0755), 0);
  const e2e::Options options =
      NodeOptions(drive, {{"VORLASK_CONSOLE", "none"}, {"XDG_RUNTIME_DIR", runtime.path()}});
  Door door;
  ASSERT_TRUE(door.Start(options));
  ASSERT_TRUE(door.WaitCaller(e2e::kDoorPrompt));
  EXPECT_TRUE(door.WaitSysop("open to others (mode 0755)")) << door.SysopOutput();
  EXPECT_NE(door.SysopOutput().find("runs without one"), std::string::npos);
  EXPECT_NE(access((runtime.path() + "/vorlask/node1.sock").c_str(), F_OK), 0);
  EXPECT_EQ(door.CallerOutput().find("Monitor"), std::string::npos) << "nothing of it reaches the caller";
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

// A socket inside a drive has its key where the jailed programs may read it: the
// sysop is told once, and the node serves the socket still (the jail cannot keep
// them from the key there, but the sysop's monitor still works).
TEST(MonitorFolder, AKeyInsideADriveIsSaidOnceAndTheSocketStillServes) {
  e2e::TempDir drive;
  const std::string path = drive.path() + "/node1.sock";
  const e2e::Options options = NodeOptions(drive, {{"VORLASK_CONSOLE", "none"}, {"VORLASK_MONITOR", path}});
  Door door;
  ASSERT_TRUE(door.Start(options));
  ASSERT_TRUE(door.WaitCaller(e2e::kDoorPrompt));
  EXPECT_TRUE(door.WaitSysop("Monitor socket: its key lies in " + drive.path())) << door.SysopOutput();
  RawReader reader(path);
  ASSERT_TRUE(reader.Connected());
  reader.Send(proto::MessageType::kAttach);
  EXPECT_EQ(reader.NextRole(), proto::Role::kTypist);
  const std::string said = door.SysopOutput();
  EXPECT_EQ(said.find("its key lies in"), said.rfind("its key lies in")) << "said once: " << said;
  EXPECT_EQ(door.CallerOutput().find("Monitor"), std::string::npos) << "nothing of it reaches the caller";
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_NE(access((path + ".key").c_str(), F_OK), 0) << "the key goes with the socket";
}

// --list finds the node in the default folder with its caller and socket, and
// passes over a stale socket a killed node left.
TEST(MonitorList, ShowsTheRunningNodeAndSkipsAStaleSocket) {
  e2e::TempDir runtime;
  const std::string folder = runtime.path() + "/vorlask";
  e2e::TempDir drive;
  const e2e::Options options =
      NodeOptions(drive, {{"VORLASK_CONSOLE", "none"}, {"XDG_RUNTIME_DIR", runtime.path()}}, {"/D\\NODE1", "/N3"});
  Door door;
  ASSERT_TRUE(door.Start(options));
  ASSERT_TRUE(door.WaitCaller(e2e::kDoorPrompt));
  ASSERT_TRUE(WaitForPath(folder + "/node3.sock", true)) << door.SysopOutput();
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((folder + "/node3.sock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {  // a stale socket: bound, then its listener gone
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, (folder + "/node7.sock").c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(fd);
  }
  MonitorProcess list;
  ASSERT_TRUE(list.Start({"--list"}, {"XDG_RUNTIME_DIR=" + runtime.path()}));
  EXPECT_EQ(list.WaitExit(), 0);
  const std::string& out = list.Output();
  EXPECT_NE(out.find("3     Jane Caller"), std::string::npos) << out;
  EXPECT_NE(out.find(folder + "/node3.sock"), std::string::npos) << out;
  EXPECT_EQ(out.find("node7.sock"), std::string::npos) << out;
  door.CallerType("exit\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(WaitForPath(folder + "/node3.sock", false));
}

// --list looks beyond the caller's own runtime folder: a node started without
// XDG_RUNTIME_DIR (as under a service) lies in /tmp/vorlask-<uid> and is listed from
// a shell that has one; VORLASK_MONITOR_DIR names a folder to list instead.
TEST(MonitorList, FindsNodesInTheFallbackFolderAndTheNamedOne) {
  e2e::TempDir drive_a, drive_b, named, runtime;
  Door fallback, elsewhere;
  // An empty XDG_RUNTIME_DIR is an unset one to the door.
  ASSERT_TRUE(fallback.Start(
      NodeOptions(drive_a, {{"VORLASK_CONSOLE", "none"}, {"XDG_RUNTIME_DIR", ""}}, {"/D\\NODE1", "/N211"})));
  ASSERT_TRUE(elsewhere.Start(NodeOptions(
      drive_b, {{"VORLASK_CONSOLE", "none"}, {"VORLASK_MONITOR", named.path() + "/node212.sock"}},
      {"/D\\NODE1", "/N212"})));
  const std::string tmp_socket = "/tmp/vorlask-" + std::to_string(geteuid()) + "/node211.sock";
  ASSERT_TRUE(WaitForPath(tmp_socket, true)) << fallback.SysopOutput();
  ASSERT_TRUE(WaitForPath(named.path() + "/node212.sock", true)) << elsewhere.SysopOutput();

  MonitorProcess from_a_login;
  ASSERT_TRUE(from_a_login.Start({"--list"}, {"XDG_RUNTIME_DIR=" + runtime.path()}));
  EXPECT_EQ(from_a_login.WaitExit(), 0);
  EXPECT_NE(from_a_login.Output().find(tmp_socket), std::string::npos) << from_a_login.Output();

  MonitorProcess in_named;
  ASSERT_TRUE(in_named.Start({"--list"}, {"VORLASK_MONITOR_DIR=" + named.path()}));
  EXPECT_EQ(in_named.WaitExit(), 0);
  EXPECT_NE(in_named.Output().find("node212.sock"), std::string::npos) << in_named.Output();
  EXPECT_EQ(in_named.Output().find("node211.sock"), std::string::npos) << in_named.Output();

  for (Door* door : {&fallback, &elsewhere}) {
    door->CallerType("exit\r");
    EXPECT_EQ(door->WaitExit(), 0);
  }
}

// --list looks in the telnet service's runtime folder too, where its nodes' sockets
// lie (as root, on a machine that has no such folder yet, so nothing real is touched).
TEST(MonitorList, FindsNodesInTheServicesRuntimeFolder) {
  const std::string service = "/run/vorlask-telnet";
  if (geteuid() != 0 || access(service.c_str(), F_OK) == 0) GTEST_SKIP() << "needs root and no " << service;
  ASSERT_EQ(mkdir(service.c_str(), 0700), 0);
  e2e::TempDir drive, runtime;
  Door node;
  ASSERT_TRUE(node.Start(NodeOptions(
      drive, {{"VORLASK_CONSOLE", "none"}, {"VORLASK_MONITOR", service + "/node213.sock"}}, {"/D\\NODE1", "/N213"})));
  EXPECT_TRUE(WaitForPath(service + "/node213.sock", true)) << node.SysopOutput();
  MonitorProcess list;
  ASSERT_TRUE(list.Start({"--list"}, {"XDG_RUNTIME_DIR=" + runtime.path()}));
  EXPECT_EQ(list.WaitExit(), 0);
  EXPECT_NE(list.Output().find(service + "/node213.sock"), std::string::npos) << list.Output();
  node.CallerType("exit\r");
  EXPECT_EQ(node.WaitExit(), 0);
  std::filesystem::remove_all(service);
}

}  // namespace
