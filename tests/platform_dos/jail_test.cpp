// The rules for the programs the door starts: VORLASK_EX, VORLASK_JAIL and
// VORLASK_JAIL_NET as settings, the once-only words that programs run unconfined
// where the kernel has no Landlock, or with the network open where it has no network
// rules, and a program started in the jail: it works in the drives and with what
// programs need to start, and reaches nothing else, no TCP port included unless the
// setting allows it. The tests run as root in CI, so the outside folder is kept out
// by the jail alone, not by permissions.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os/landlock.h"
#include "platform/os/process.h"
#include "platform/dos/program_rules.h"
#include "tests/platform_dos/temp_drives.h"

namespace os = platform::os;
using dos_testing::TempDrives;
namespace fs = std::filesystem;

namespace {

struct SettingCase {
  const char* ex;
  const char* jail;
  const char* net;
  bool ok;
  bool ex_allowed;
  const char* error;
};

TEST(ProgramRules, SettingsAreOnOrOffInAnyCase) {
  const SettingCase cases[] = {
      {"", "", "", true, true, ""},
      {"on", "On", "ON", true, true, ""},
      {"OFF", "off", "off", true, false, ""},
      {"Off", "", "", true, false, ""},
      {"HandOver", "", "", true, true, ""},
      {"no", "", "", false, true, "VORLASK_EX=no: expected on, off or handover"},
      {"", "maybe", "", false, true, "VORLASK_JAIL=maybe: expected on or off"},
      {"on ", "", "", false, true, "VORLASK_EX=on : expected on, off or handover"},
      {"", "", "yes", false, true, "VORLASK_JAIL_NET=yes: expected on or off"},
  };
  for (const SettingCase& c : cases) {
    std::string error;
    // ABI 0: the settings alone, no ruleset.
    EXPECT_EQ(platform::SetUpProgramRules(c.ex, c.jail, "", 0, error, c.net), c.ok)
        << c.ex << "/" << c.jail << "/" << c.net;
    EXPECT_EQ(error, c.error);
    if (c.ok) {
      EXPECT_EQ(platform::ExAllowed(), c.ex_allowed) << c.ex;
      EXPECT_EQ(platform::ExHandsOver(), std::string_view(c.ex) == "HandOver") << c.ex;
    }
  }
}

TEST(ProgramRules, WithoutLandlockProgramsRunUnconfinedAndTheSysopIsToldOnce) {
  std::string error;
  ASSERT_TRUE(platform::SetUpProgramRules("", "on", "", 0, error));
  EXPECT_EQ(platform::ProgramJail(), -1);
  EXPECT_TRUE(platform::TakeUnconfinedNotice());
  EXPECT_FALSE(platform::TakeUnconfinedNotice());

  // Turned off, nothing is said.
  ASSERT_TRUE(platform::SetUpProgramRules("", "off", "", 0, error));
  EXPECT_FALSE(platform::TakeUnconfinedNotice());
}

class JailTest : public TempDrives {
 protected:
  void SetUp() override {
    abi = os::LandlockAbi();
    // The machines this is built and tested on offer Landlock; a kernel without it
    // is a lost jail, not a test to skip.
    ASSERT_GT(abi, 0) << "the kernel offers no Landlock";
    Map("C=$C", c_root_);
    WriteFile(outside_ / "secret.txt", "secret\n");
    std::string error;
    ASSERT_TRUE(platform::SetUpProgramRules("", "", "", abi, error)) << error;
    ASSERT_GE(platform::ProgramJail(), 0);
  }
  void TearDown() override {
    std::string error;
    platform::SetUpProgramRules("", "off", "", 0, error);
  }

  // The exit code of sh -c script run in the jail, in drive C's root.
  int Jailed(const std::string& script) {
    os::SpawnRequest request;
    request.program = "/bin/sh";
    request.args = {"-c", script};
    request.working_directory = c_root_.string();
    request.jail_ruleset = platform::ProgramJail();
    int code = -1;
    EXPECT_EQ(os::SpawnAndWait(request, code), 0);
    return code;
  }

  // A TCP listener on loopback for the network probes; its port.
  int Listen() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, 8), 0);
    EXPECT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    return ntohs(address.sin_port);
  }
  ~JailTest() override {
    if (listener_ >= 0) close(listener_);
  }

  int abi = 0;
  int listener_ = -1;
};

struct Probe {
  std::string script;
  bool works;
  int first_abi = 1;  // the probe needs an ABI at least this new
};

TEST_F(JailTest, DrivesAndProgramNeedsOnlyReachNothingElse) {
  const std::string outside = outside_.string();
  const std::vector<Probe> probes = {
      {"echo x > made.txt && cat made.txt > /dev/null", true},
      {"mkdir sub && mv made.txt sub/ && mv sub/made.txt . && rm -r sub", true},
      {"mkfifo pipe && rm pipe && ln -s made.txt link && rm link", true},
      {"date > /dev/null && ls /usr/bin > /dev/null && head -c 8 /dev/urandom > /dev/null", true},
      {"cat " + outside + "/secret.txt", false},
      {"ls " + outside, false},
      {"echo x > " + outside + "/new.txt", false},
      {"mkdir " + outside + "/new", false},
      {"rm " + outside + "/secret.txt", false},
      {"mv made.txt " + outside + "/", false},
      {"cp /bin/sh " + outside + "/", false},
      {": > " + outside + "/secret.txt", false},
      {"truncate -s 0 " + outside + "/secret.txt", false, 3},
      {"cat /etc/shadow", false},
      {"ls /tmp /home /root /proc/1", false},
      {"mknod disk b 8 0", false},
      // The door is outside the jail: no signal reaches it.
      {"kill -0 $PPID", false, 6},
  };
  for (const Probe& p : probes) {
    if (abi < p.first_abi) continue;
    EXPECT_EQ(Jailed(p.script) == 0, p.works) << p.script;
  }
  EXPECT_EQ(ReadFile(outside_ / "secret.txt"), "secret\n");
  EXPECT_FALSE(fs::exists(outside_ / "new.txt"));
  EXPECT_FALSE(fs::exists(outside_ / "made.txt"));
}

// The network: with the jail on, no TCP port is connected to or bound, loopback
// included; VORLASK_JAIL_NET=on leaves TCP open. Where the kernel has no network
// rules the sysop is told once, unless the setting opened the network anyway.
TEST_F(JailTest, TcpIsShutUnlessTheSettingAllowsIt) {
  if (abi < os::kLandlockNetworkAbi) GTEST_SKIP() << "the kernel has no network rules";
  const std::string port = std::to_string(Listen());
  const std::string connect = "exec 3<>/dev/tcp/127.0.0.1/" + port;
  const std::string bind_port = "/usr/bin/python3 -c \"import socket; socket.socket().bind(('127.0.0.1', 0))\"";
  const bool python = access("/usr/bin/python3", X_OK) == 0;
  EXPECT_NE(Jailed("/bin/bash -c '" + connect + "'"), 0) << "connect to loopback";
  if (python) {
    EXPECT_NE(Jailed(bind_port), 0) << "bind";
  }
  EXPECT_FALSE(platform::TakeNoNetworkRulesNotice());

  std::string error;
  ASSERT_TRUE(platform::SetUpProgramRules("", "", "", abi, error, "on")) << error;
  EXPECT_EQ(Jailed("/bin/bash -c '" + connect + "'"), 0) << "connect with VORLASK_JAIL_NET=on";
  if (python) {
    EXPECT_EQ(Jailed(bind_port), 0) << "bind with VORLASK_JAIL_NET=on";
  }
  EXPECT_NE(Jailed("cat " + outside_.string() + "/secret.txt"), 0) << "the files stay jailed";
}

TEST_F(JailTest, WithoutNetworkRulesTheSysopIsToldOnce) {
  std::string error;
  ASSERT_TRUE(platform::SetUpProgramRules("", "", "", os::kLandlockNetworkAbi - 1, error)) << error;
  EXPECT_TRUE(platform::TakeNoNetworkRulesNotice());
  EXPECT_FALSE(platform::TakeNoNetworkRulesNotice());
  EXPECT_FALSE(platform::TakeUnconfinedNotice()) << "the files are still jailed";
  ASSERT_TRUE(platform::SetUpProgramRules("", "", "", os::kLandlockNetworkAbi - 1, error, "on")) << error;
  EXPECT_FALSE(platform::TakeNoNetworkRulesNotice()) << "the network was meant to be open";
}

// What the jail lets programs read, by real path: the monitor asks it of its key.
TEST_F(JailTest, TellsWhichReadablePathHoldsAHostPath) {
  const std::string c_real = fs::canonical(c_root_).string();
  fs::create_directories(c_root_ / "sockets");
  fs::create_symlink(c_root_ / "sockets", outside_ / "via-link");
  const struct {
    std::string path;
    std::string holder;
  } cases[] = {
      {c_root_.string(), c_real},
      {(c_root_ / "sockets" / "node1.sock.key").string(), c_real},
      {(outside_ / "via-link").string(), c_real},
      {outside_.string(), ""},
      {(outside_ / "node1.sock.key").string(), ""},
      {"/usr/share", fs::canonical("/usr").string()},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::JailReadablePathHolding(c.path), c.holder) << c.path;
  std::string error;
  ASSERT_TRUE(platform::SetUpProgramRules("", "off", "", abi, error));
  EXPECT_EQ(platform::JailReadablePathHolding(c_root_.string()), "") << "no jail, no answer";
}

}  // namespace
