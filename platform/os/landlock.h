// Landlock, the kernel's unprivileged sandbox: which ABI the running kernel offers,
// a ruleset built from folders and what may be done beneath each, and entering it
// in a child between fork and exec. Rights the running ABI does not know are left
// out, so one ruleset serves every kernel from the first ABI on. From ABI 4 the
// ruleset can also deny TCP: binding a port and connecting to one.
#pragma once

#include <string>
#include <vector>

namespace platform::os {

// What a rule allows beneath its path; a rule on a file keeps only the rights a
// file can have (read, write, execute, device control).
enum JailAccess : unsigned {
  kJailRead = 1u << 0,           // open files for reading, list folders
  kJailWrite = 1u << 1,          // open files for writing, truncate them
  kJailExecute = 1u << 2,        // run programs
  kJailChange = 1u << 3,         // make, remove, rename and link entries (never device nodes)
  kJailDeviceControl = 1u << 4,  // ioctl on a device opened inside the jail
};

struct JailRule {
  std::string path;
  unsigned access = 0;    // JailAccess bits
  bool required = false;  // a path that cannot be opened is an error, else left out
};

// The first ABI with rules for TCP.
inline constexpr int kLandlockNetworkAbi = 4;

// The highest Landlock ABI version the kernel offers; 0 when it offers none
// (not built in, or turned off at boot).
int LandlockAbi();

// Builds a ruleset for the ABI: every file-system right it knows is denied except
// where a rule allows it, where the ABI can, signals and abstract UNIX sockets
// cannot reach outside the jail, and unless tcp_allowed, no TCP port is bound or
// connected to (ABI 4 on; older kernels leave the network open). The ruleset's
// descriptor (close-on-exec), or -1 with error set.
int BuildLandlockRuleset(const std::vector<JailRule>& rules, bool tcp_allowed, int abi, std::string& error);

// In the child between fork and exec, async-signal-safe: no new privileges (a
// set-user-ID program cannot leave the jail), then the ruleset for this process and
// all it starts. False with errno set.
bool EnterLandlockRuleset(int ruleset_fd);

}  // namespace platform::os
