// The rules for the programs the door starts: VORLASK_EX and VORLASK_JAIL as
// settings, the once-only word that programs run unconfined where the kernel has no
// Landlock, and a program started in the jail: it works in the drives and with
// what programs need to start, and reaches nothing else. The tests run as root in
// CI, so the outside folder is kept out by the jail alone, not by permissions.
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os/landlock.h"
#include "platform/os/process.h"
#include "platform/program_rules.h"
#include "tests/platform_dos/temp_drives.h"

namespace os = platform::os;
using dos_testing::TempDrives;
namespace fs = std::filesystem;

namespace {

struct SettingCase {
  const char* ex;
  const char* jail;
  bool ok;
  bool ex_allowed;
  const char* error;
};

TEST(ProgramRules, SettingsAreOnOrOffInAnyCase) {
  const SettingCase cases[] = {
      {"", "", true, true, ""},
      {"on", "On", true, true, ""},
      {"OFF", "off", true, false, ""},
      {"Off", "", true, false, ""},
      {"no", "", false, true, "VORLASK_EX=no: expected on or off"},
      {"", "maybe", false, true, "VORLASK_JAIL=maybe: expected on or off"},
      {"on ", "", false, true, "VORLASK_EX=on : expected on or off"},
  };
  for (const SettingCase& c : cases) {
    std::string error;
    // ABI 0: the settings alone, no ruleset.
    EXPECT_EQ(platform::SetUpProgramRules(c.ex, c.jail, "", 0, error), c.ok) << c.ex << "/" << c.jail;
    EXPECT_EQ(error, c.error);
    if (c.ok) {
      EXPECT_EQ(platform::ExAllowed(), c.ex_allowed) << c.ex;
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

  int abi = 0;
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

}  // namespace
