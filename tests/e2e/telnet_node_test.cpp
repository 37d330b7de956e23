// contrib/telnet-node as a sysop runs it: under systemd-socket-activate --inetd,
// one script per connection with the caller's socket on standard input/output,
// callers being real telnet clients. Each caller gets a free node with its own
// folder and DOOR.SYS, and the folder goes when the caller leaves.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/telnet_client.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNodePrompt = "C:\\>";

class TelnetNode : public ::testing::Test {
 protected:
  void TearDown() override {
    if (activator_ > 0) {
      kill(activator_, SIGTERM);
      waitpid(activator_, nullptr, 0);
    }
  }

  // systemd-socket-activate accepting connections on a free loopback port and
  // running telnet-node for each, with the built door named by a relative path
  // (the script runs the door from the node folder, so it must make it absolute).
  // A port found free may be taken by someone else before the activator binds it:
  // then the activator ends at once and the node starts again on another port.
  void StartNode(int node_count = 8) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (StartActivator(node_count)) return;
    }
    FAIL() << "systemd-socket-activate never listened" << Log();
  }

  // Starts the activator on a free port; true once it says it listens.
  bool StartActivator(int node_count) {
    port_ = e2e::FreeLoopbackPort();
    const std::string script = std::string(VORLASK_SOURCE_DIR) + "/contrib/telnet-node";
    const std::string listen = "127.0.0.1:" + std::to_string(port_);
    std::vector<std::string> args = {"systemd-socket-activate",
                                     "--inetd",
                                     "--accept",
                                     "--listen=" + listen,
                                     "--setenv=PATH=/usr/bin:/bin",
                                     "--setenv=TELNET_NODE_ROOT=" + root.path(),
                                     "--setenv=TELNET_NODE_COUNT=" + std::to_string(node_count),
                                     "--setenv=VORLASK=./vorlask",
                                     script};
    const std::string log = logs.path() + "/activate.log";
    activator_ = fork();
    if (activator_ == 0) {
      const int devnull = open("/dev/null", O_RDONLY);
      const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(devnull, 0);
      dup2(log_fd, 1);
      dup2(log_fd, 2);
      if (chdir(e2e::BuildDir().c_str()) != 0) _exit(126);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    if (activator_ < 0) return false;
    const std::string listening = "Listening on " + listen;
    for (int waited_ms = 0; waited_ms < 5000; waited_ms += 10) {
      if (logs.Read("activate.log").find(listening) != std::string::npos) return true;
      if (waitpid(activator_, nullptr, WNOHANG) == activator_) {
        activator_ = -1;
        return false;
      }
      usleep(10 * 1000);
    }
    return true;  // slow to say so; the callers' connects will tell
  }

  // A caller connects and waits for the door's prompt.
  void CallIn(e2e::TelnetClient& caller) {
    ASSERT_TRUE(caller.Connect(port_));
    ASSERT_TRUE(caller.WaitFor(kNodePrompt, 5000)) << caller.text() << Log();
  }

  // The caller types EXIT; true once the door has closed the connection.
  static bool LeaveBy(e2e::TelnetClient& caller) {
    caller.Type("exit\r\n");
    return caller.WaitClosed(5000);
  }

  // The names in the node root: the node folders and "locks".
  std::vector<std::string> RootEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Waits until a script has removed its node folder after its caller left.
  bool OnlyLocksLeft() const {
    for (int i = 0; i < 100; ++i) {
      if (RootEntries() == std::vector<std::string>{"locks"}) return true;
      usleep(20000);
    }
    return false;
  }

  std::string Log() const { return "\nlog:\n" + logs.Read("activate.log"); }

  e2e::TempDir root;  // TELNET_NODE_ROOT
  e2e::TempDir logs;
  pid_t activator_ = -1;
  int port_ = 0;
};

// Two callers, one after the other: each gets node 1 with its DOOR.SYS, the door
// speaks telnet to it (ECHO offered, the banner and the prompt decoded), EXIT
// closes the connection and the node folder is gone before the next caller.
TEST_F(TelnetNode, ServesTwoCallersOneAfterTheOther) {
  StartNode();
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE("caller " + std::to_string(call));
    e2e::TelnetClient caller;
    CallIn(caller);
    EXPECT_NE(caller.text().find("Vorlask v1.0"), std::string::npos);
    EXPECT_NE(caller.offers().find(static_cast<char>(TELNET_TELOPT_ECHO)), std::string::npos);
    const std::string door_sys = root.Read("node1/door.sys");
    EXPECT_EQ(door_sys.substr(0, 7), "COM1:\r\n") << door_sys;
    EXPECT_NE(door_sys.find("\r\nGuest 1\r\n"), std::string::npos) << door_sys;
    EXPECT_EQ(RootEntries(), (std::vector<std::string>{"locks", "node1"}));
    EXPECT_TRUE(LeaveBy(caller));
    EXPECT_TRUE(OnlyLocksLeft()) << Log();
  }
}

// Two callers at once get two different nodes, each with its own folder.
TEST_F(TelnetNode, ParallelCallersGetTheirOwnNodes) {
  StartNode();
  e2e::TelnetClient first, second;
  CallIn(first);
  CallIn(second);
  EXPECT_EQ(RootEntries(), (std::vector<std::string>{"locks", "node1", "node2"}));
  EXPECT_NE(root.Read("node2/door.sys").find("\r\nGuest 2\r\n"), std::string::npos);
  EXPECT_TRUE(LeaveBy(first));
  EXPECT_TRUE(LeaveBy(second));
  EXPECT_TRUE(OnlyLocksLeft()) << Log();
}

// With every node in use, the next caller is told so and let go; the node in use
// goes on.
TEST_F(TelnetNode, BusyNodesTurnTheCallerAway) {
  StartNode(1);
  e2e::TelnetClient first, second;
  CallIn(first);
  ASSERT_TRUE(second.Connect(port_));
  EXPECT_TRUE(second.WaitClosed(5000));
  EXPECT_EQ(second.text(), "All nodes are busy; please call again later.\r\n");
  first.Type("ver\r\n");
  EXPECT_TRUE(first.WaitFor("Vorlask v1.0", 3000)) << first.text();
  EXPECT_TRUE(LeaveBy(first));
  EXPECT_TRUE(OnlyLocksLeft()) << Log();
}

}  // namespace
