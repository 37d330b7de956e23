// Landlock through its three system calls. The installed kernel header may be older
// than the running kernel: the rights of later ABIs are defined here with the
// kernel's own values, and the ruleset attribute is given in full (the kernel takes
// a longer structure whose unknown fields are zero).
#include "platform/os/landlock.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform::os {

namespace {

using Rights = std::uint64_t;

// Rights of later ABIs, as the kernel numbers them.
constexpr Rights kTruncate = 1ULL << 14;                // ABI 3
constexpr Rights kIoctlDevice = 1ULL << 15;             // ABI 5
constexpr Rights kScopeAbstractUnixSocket = 1ULL << 0;  // ABI 6
constexpr Rights kScopeSignal = 1ULL << 1;              // ABI 6
constexpr Rights kBindTcp = 1ULL << 0;                  // ABI 4, a network right
constexpr Rights kConnectTcp = 1ULL << 1;               // ABI 4, a network right

constexpr int kAbiRefer = 2;
constexpr int kAbiTruncate = 3;
constexpr int kAbiIoctlDevice = 5;
constexpr int kAbiScopes = 6;

constexpr Rights kFirstAbiRights = (1ULL << 13) - 1;  // EXECUTE .. MAKE_SYM
constexpr Rights kFileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                               LANDLOCK_ACCESS_FS_READ_FILE | kTruncate | kIoctlDevice;
constexpr Rights kChangeRights = LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                                 LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                                 LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                                 LANDLOCK_ACCESS_FS_MAKE_SYM | LANDLOCK_ACCESS_FS_REFER;

// The ruleset attribute up to the scopes of ABI 6.
struct RulesetAttr {
  std::uint64_t handled_access_fs = 0;
  std::uint64_t handled_access_net = 0;
  std::uint64_t scoped = 0;
};

// The file-system rights the ABI knows.
Rights HandledRights(int abi) {
  Rights rights = kFirstAbiRights;
  if (abi >= kAbiRefer) rights |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= kAbiTruncate) rights |= kTruncate;
  if (abi >= kAbiIoctlDevice) rights |= kIoctlDevice;
  return rights;
}

// The kernel's rights for a rule's access bits. Device nodes are never made: with
// the right to, a privileged program could reach a disk or memory through one.
Rights RightsOf(unsigned access) {
  Rights rights = 0;
  if (access & kJailRead) rights |= LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
  if (access & kJailWrite) rights |= LANDLOCK_ACCESS_FS_WRITE_FILE | kTruncate;
  if (access & kJailExecute) rights |= LANDLOCK_ACCESS_FS_EXECUTE;
  if (access & kJailChange) rights |= kChangeRights;
  if (access & kJailDeviceControl) rights |= kIoctlDevice;
  return rights;
}

// Adds one rule; false with error set only for a required path.
bool AddRule(int ruleset, const JailRule& rule, Rights handled, std::string& error) {
  const int fd = open(rule.path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) {
    if (!rule.required) return true;
    error = rule.path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  Rights rights = RightsOf(rule.access) & handled;
  if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) rights &= kFileRights;
  landlock_path_beneath_attr beneath{};
  beneath.allowed_access = rights;
  beneath.parent_fd = fd;
  const long added = rights == 0 ? 0 : syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
  const int err = errno;
  close(fd);
  if (added == 0) return true;
  error = rule.path + ": " + std::strerror(err);
  return false;
}

}  // namespace

int LandlockAbi() {
  const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return abi > 0 ? static_cast<int>(abi) : 0;
}

int BuildLandlockRuleset(const std::vector<JailRule>& rules, bool tcp_allowed, int abi, std::string& error) {
  RulesetAttr attr;
  attr.handled_access_fs = HandledRights(abi);
  // Handled and never allowed by a port rule: no port at all.
  if (abi >= kLandlockNetworkAbi && !tcp_allowed) attr.handled_access_net = kBindTcp | kConnectTcp;
  if (abi >= kAbiScopes) attr.scoped = kScopeAbstractUnixSocket | kScopeSignal;
  const long ruleset = syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
  if (ruleset < 0) {
    error = std::string("the kernel refuses the ruleset: ") + std::strerror(errno);
    return -1;
  }
  const int fd = static_cast<int>(ruleset);
  for (const JailRule& rule : rules) {
    if (!AddRule(fd, rule, attr.handled_access_fs, error)) {
      close(fd);
      return -1;
    }
  }
  return fd;
}

bool EnterLandlockRuleset(int ruleset_fd) {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return syscall(SYS_landlock_restrict_self, ruleset_fd, 0) == 0;
}

}  // namespace platform::os
