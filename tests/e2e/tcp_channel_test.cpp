// A caller's channel the door connects to, with the real binary: a port entry
// tcp:HOST:PORT makes the door connect to a BBS's door socket and serve the caller
// there; a socket nobody listens on is a set-up error naming the entry.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/e2e/harness.h"

namespace {

using Clock = std::chrono::steady_clock;

// A BBS's door socket on loopback: listens on a free port, takes one door.
class DoorSocket {
 public:
  DoorSocket() { listener_ = e2e::ListenOnLoopback(1, port_); }
  ~DoorSocket() {
    if (door_ >= 0) close(door_);
    if (listener_ >= 0) close(listener_);
  }
  int port() const { return port_; }

  // Waits for the door to connect; false when it does not.
  bool Accept() {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return false;
    door_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return door_ >= 0;
  }
  // Reads what the door sends until text has come; false at the time-out.
  bool WaitFor(const std::string& text) {
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (received_.find(text) == std::string::npos && Clock::now() < until) {
      pollfd p{door_, POLLIN, 0};
      if (poll(&p, 1, 50) != 1) continue;
      char buffer[4096];
      const ssize_t n = read(door_, buffer, sizeof buffer);
      if (n <= 0) break;
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    return received_.find(text) != std::string::npos;
  }
  void Send(const std::string& bytes) { ASSERT_EQ(write(door_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  const std::string& Received() const { return received_; }

 private:
  int listener_ = -1;
  int door_ = -1;
  int port_ = 0;
  std::string received_;
};

class TcpChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.MakeDir("files");
    drive.MakeDir("door");
    drive.Write("door/vorlask.cfg", e2e::CrLf({"BBS", "Jane Sysop", "DOOR.SYS", "38400"}));
    drive.Write("door/DOOR.SYS", e2e::DoorSys("John Q Public", 30));
    options.working_directory = drive.path() + "/door";
    options.env["VORLASK_DRIVES"] = "C=" + drive.path() + "/files";
    options.args = {"/D" + drive.path() + "/door"};
  }

  e2e::TempDir drive;
  e2e::Options options;
  e2e::Door door;
};

// The door connects to the listener and serves its caller there, raw on loopback.
TEST_F(TcpChannel, TheDoorConnectsAndServesTheCaller) {
  DoorSocket bbs;
  ASSERT_NE(bbs.port(), 0);
  options.env["VORLASK_PORTS"] = "COM1=tcp:127.0.0.1:" + std::to_string(bbs.port());
  ASSERT_TRUE(door.Start(options));
  ASSERT_TRUE(bbs.Accept()) << door.SysopOutput();
  ASSERT_TRUE(bbs.WaitFor("C:\\>")) << bbs.Received() << door.SysopOutput();
  EXPECT_EQ(bbs.Received().find('\xff'), std::string::npos) << "no telnet on a loopback socket by default";
  bbs.Send("VER\r");
  EXPECT_TRUE(bbs.WaitFor("Vorlask")) << bbs.Received();
  bbs.Send("EXIT\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

// A door socket nobody listens on: the set-up error names the entry and the reason.
TEST_F(TcpChannel, NoListenerIsASetUpError) {
  int port = 0;
  {
    DoorSocket gone;
    port = gone.port();
  }
  options.env["VORLASK_PORTS"] = "COM1=tcp:127.0.0.1:" + std::to_string(port);
  ASSERT_TRUE(door.Start(options));
  EXPECT_TRUE(door.WaitSysop("COM1=tcp:127.0.0.1:" + std::to_string(port))) << door.SysopOutput();
  EXPECT_TRUE(door.WaitSysop("refused")) << door.SysopOutput();
  EXPECT_EQ(door.WaitExit(), 1);
}

}  // namespace
