// The door's log with the real binary: set-up errors, notices and the session's end
// reach the file VORLASK_LOG names (syslog gets the same lines), also when the BBS
// gives the door no screen the sysop sees.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"

namespace {

class SystemLog : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.MakeDir("files");
    drive.MakeDir("door");
    options.working_directory = drive.path() + "/door";
    options.env["VORLASK_DRIVES"] = "C=" + drive.path() + "/files";
    options.env["VORLASK_LOG"] = log_path;
    options.caller = e2e::Caller::kSocketPair;
    options.args = {"/D" + drive.path() + "/door"};
  }

  // The log file's whole text.
  std::string Log() const {
    std::ifstream in(log_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  e2e::TempDir drive;
  std::string log_path = drive.path() + "/door.log";
  e2e::Options options;
  e2e::Door door;
};

// A set-up error with its detail, and the end it caused, are logged.
TEST_F(SystemLog, ASetUpErrorIsLogged) {
  ASSERT_TRUE(door.Start(options));
  EXPECT_EQ(door.WaitExit(), 1);
  const std::string log = Log();
  EXPECT_NE(log.find("HEY! Can't Load \"vorlask.cfg\", which is the Config File!"), std::string::npos) << log;
  EXPECT_NE(log.find("Looked for " + drive.path() + "/door/vorlask.cfg."), std::string::npos) << log;
  EXPECT_NE(log.find("vorlask["), std::string::npos) << log;
  EXPECT_NE(log.find("Node 1: the door ended with a set-up error."), std::string::npos) << log;
}

// A BBS that runs the door with no screen for the sysop and a DOOR32.SYS naming no
// open handle: the error reaches the log though no screen shows it.
TEST_F(SystemLog, ASetUpErrorWithNoScreenIsLogged) {
  drive.Write("door/vorlask.cfg", e2e::CrLf({"BBS", "Jane Sysop", "DOOR32.SYS", "38400"}));
  drive.Write("door/DOOR32.SYS", e2e::CrLf(vorlask_testing::Door32Lines(-1, {{11, "4"}})));
  options.caller = e2e::Caller::kHandedOverSocket;
  options.env["VORLASK_CONSOLE"] = "none";
  ASSERT_TRUE(door.Start(options));
  EXPECT_EQ(door.WaitExit(), 1);
  const std::string log = Log();
  EXPECT_NE(log.find("HEY! DOOR32.SYS Line 2 names handle -1, which is not open!"), std::string::npos) << log;
  EXPECT_NE(log.find("DOOR32.SYS, line 2: \"-1\""), std::string::npos) << log;
}

// A BBS that runs the door on one pty (standard input, output and error alike) and
// writes a DOOR32.SYS naming no handle: the caller, who would wait on a silent line,
// gets one line, and the log has the error.
TEST_F(SystemLog, ASetUpErrorOnOnePtyTellsTheCallerInOneLine) {
  drive.Write("door/vorlask.cfg", e2e::CrLf({"BBS", "Jane Sysop", "DOOR32.SYS", "38400"}));
  drive.Write("door/DOOR32.SYS", e2e::CrLf({"2", "-1", "38400", "BBS", "1", "John Q Public", "JQP", "20", "60", "1", "4"}));
  options.caller = e2e::Caller::kPty;
  options.one_pty = true;
  ASSERT_TRUE(door.Start(options));
  EXPECT_TRUE(door.WaitCaller("The door cannot start; the sysop has been told.\r\n")) << door.CallerOutput();
  EXPECT_EQ(door.WaitExit(), 1);
  EXPECT_NE(Log().find("HEY! DOOR32.SYS Line 2 names handle -1, which is not open!"), std::string::npos) << Log();
}

// A set-up error before the drop file has named the caller's port tells no caller.
TEST_F(SystemLog, ASetUpErrorBeforeTheDropFileTellsNoCaller) {
  options.caller = e2e::Caller::kPty;
  options.one_pty = true;
  ASSERT_TRUE(door.Start(options));
  EXPECT_EQ(door.WaitExit(), 1);
  EXPECT_EQ(door.CallerOutput().find("The door cannot start"), std::string::npos) << door.CallerOutput();
}

// The system log's socket, served by the test where the machine has none (a
// container): what the door sends to syslog arrives here.
class SyslogSocket {
 public:
  static constexpr char kPath[] = "/dev/log";
  SyslogSocket() {
    if (geteuid() != 0 || std::filesystem::exists(kPath)) return;
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", kPath);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~SyslogSocket() {
    if (fd_ < 0) return;
    unlink(kPath);
    close(fd_);
  }
  SyslogSocket(const SyslogSocket&) = delete;
  SyslogSocket& operator=(const SyslogSocket&) = delete;
  bool Serving() const { return fd_ >= 0; }

  // Every message that comes within the wait, until one holds the text.
  std::string ReadUntil(const std::string& text, std::chrono::milliseconds wait) {
    std::string all;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (all.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char message[2048];
      const ssize_t n = recv(fd_, message, sizeof message, 0);
      if (n > 0) all.append(message, static_cast<std::size_t>(n)).push_back('\n');
    }
    return all;
  }

 private:
  int fd_ = -1;
};

// A set-up error reaches syslog with the door's name and process id (on a machine
// with no system log of its own, as CI's container, where the test can serve one).
TEST_F(SystemLog, ASetUpErrorReachesSyslog) {
  SyslogSocket log;
  if (!log.Serving()) GTEST_SKIP() << "the machine has a system log of its own (or the test is not root)";
  options.env.erase("VORLASK_LOG");
  ASSERT_TRUE(door.Start(options));
  // Doors of other tests running beside this one may log here too: this door's lines
  // are those with its process id.
  const std::string ident = "vorlask[" + std::to_string(door.pid()) + "]: ";
  const std::string messages = log.ReadUntil(ident + "Node 1: the door ended with a set-up error.", std::chrono::seconds(10));
  EXPECT_EQ(door.WaitExit(), 1);
  EXPECT_NE(messages.find(ident + "HEY! Can't Load \"vorlask.cfg\""), std::string::npos) << messages;
  EXPECT_NE(messages.find(ident + "Node 1: the door ended with a set-up error."), std::string::npos) << messages;
}

// A session's end: node, caller, how it ended and the minutes used.
TEST_F(SystemLog, TheSessionsEndIsLogged) {
  drive.Write("door/vorlask.cfg", e2e::CrLf({"BBS", "Jane Sysop", "DOOR.SYS", "38400"}));
  drive.Write("door/DOOR.SYS", e2e::DoorSys("John Q Public", 30));
  options.args.emplace_back("/N4");
  ASSERT_TRUE(door.Start(options));
  ASSERT_TRUE(door.WaitCaller("C:\\>")) << door.CallerOutput();
  door.CallerType("EXIT\r");
  EXPECT_EQ(door.WaitExit(), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("Node 4: the session of John Q Public ended with exit code 0 after 0 minutes."),
            std::string::npos)
      << log;
}

// A log file that cannot be opened is a set-up error naming it.
TEST_F(SystemLog, AnUnwritableLogIsASetUpError) {
  options.env["VORLASK_LOG"] = drive.path() + "/no/such/folder/door.log";
  ASSERT_TRUE(door.Start(options));
  EXPECT_TRUE(door.WaitSysop("VORLASK_LOG: ")) << door.SysopOutput();
  EXPECT_EQ(door.WaitExit(), 1);
}

}  // namespace
