// What the programs the door starts may do. The jail is built once at start-up: the
// drive map is fixed from then on, and one ruleset serves every program.
#include "platform/dos/program_rules.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/dos/drive_map.h"
#include "platform/machine.h"
#include "platform/os/landlock.h"
#include "platform/process_state.h"

namespace platform {

namespace {

namespace os = platform::os;

constexpr unsigned kDriveAccess = os::kJailRead | os::kJailWrite | os::kJailExecute | os::kJailChange;
constexpr unsigned kRunAccess = os::kJailRead | os::kJailExecute;

// The system's program and library folders (those that exist are used).
constexpr const char* kSystemFolders[] = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"};
// What programs read in /etc to start: the loader's cache, the time zone, user and
// group names, the terminal descriptions and name resolution. Never all of /etc:
// it holds password hashes and keys.
constexpr const char* kStartFiles[] = {
    "/etc/ld.so.cache", "/etc/ld.so.preload", "/etc/localtime",  "/etc/nsswitch.conf", "/etc/passwd",
    "/etc/group",       "/etc/terminfo",      "/etc/hosts",      "/etc/host.conf",     "/etc/resolv.conf",
    "/etc/gai.conf",    "/etc/services",      "/etc/protocols",  "/etc/locale.alias"};
// Devices every program may use; /dev/tty is the terminal the program already talks on.
constexpr const char* kReadDevices[] = {"/dev/zero", "/dev/random", "/dev/urandom"};
constexpr const char* kNullDevice = "/dev/null";
constexpr const char* kTerminalDevice = "/dev/tty";

// The rules, held in the process state.
ProgramRules& Rules() { return State().program_rules; }

// "on" or "off" in any case, unset meaning unset_on; false for anything else.
bool ParseSwitch(const char* name, std::string_view value, bool& on, std::string& error, bool unset_on = true) {
  std::string lower;
  for (char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.empty()) {
    on = unset_on;
  } else if (lower == "on") {
    on = true;
  } else if (lower == "off") {
    on = false;
  } else {
    error = std::string(name) + "=" + std::string(value) + ": expected on or off";
    return false;
  }
  return true;
}

// VORLASK_EX: on, off, or handover (EX hands the caller's channel itself to the
// program, for door programs written to talk to it).
bool ParseExSetting(std::string_view value, ProgramRules& rules, std::string& error) {
  std::string lower;
  for (char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  rules.ex_hands_over = lower == "handover";
  if (rules.ex_hands_over) return true;
  if (ParseSwitch("VORLASK_EX", value, rules.ex_allowed, error)) return true;
  error = "VORLASK_EX=" + std::string(value) + ": expected on, off or handover";
  return false;
}

// The folder of a host path ("/" for a file at the root); empty for a DOS path.
std::string FolderOf(const std::string& path) {
  if (path.empty() || path.front() != '/') return {};
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Every rule of the jail.
std::vector<os::JailRule> JailRules(const std::string& program_folder) {
  std::vector<os::JailRule> rules;
  for (const dos::Drive& d : dos::CallersDrives().drives) {
    if (d.mapped) rules.push_back({d.root, kDriveAccess, true});
  }
  for (const char* folder : kSystemFolders) rules.push_back({folder, kRunAccess, false});
  if (!program_folder.empty()) rules.push_back({program_folder, kRunAccess, false});
  const std::string comspec_folder = FolderOf(GetEnv("COMSPEC"));
  if (!comspec_folder.empty()) rules.push_back({comspec_folder, kRunAccess, false});
  for (const char* file : kStartFiles) rules.push_back({file, os::kJailRead, false});
  for (const char* device : kReadDevices) rules.push_back({device, os::kJailRead, false});
  rules.push_back({kNullDevice, os::kJailRead | os::kJailWrite, false});
  rules.push_back({kTerminalDevice, os::kJailRead | os::kJailWrite | os::kJailDeviceControl, false});
  return rules;
}

// The real path of path, or path itself when it cannot be resolved.
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

// The real paths of the rules that exist: everything beneath them is readable.
std::vector<std::string> ReadablePaths(const std::vector<os::JailRule>& rules) {
  std::vector<std::string> readable;
  for (const os::JailRule& rule : rules) {
    if ((rule.access & os::kJailRead) != 0 && access(rule.path.c_str(), F_OK) == 0) {
      readable.push_back(RealPath(rule.path));
    }
  }
  return readable;
}

// Whether path is folder or lies beneath it (both real paths).
bool Beneath(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

bool SetUpProgramRules(std::string_view ex_setting, std::string_view jail_setting,
                       const std::string& program_folder, int landlock_abi, std::string& error,
                       std::string_view jail_net_setting) {
  ProgramRules& rules = Rules();
  if (rules.jail >= 0) close(rules.jail);
  rules = ProgramRules();
  bool jail_on = true;
  bool tcp_allowed = false;
  if (!ParseExSetting(ex_setting, rules, error) ||
      !ParseSwitch("VORLASK_JAIL", jail_setting, jail_on, error) ||
      !ParseSwitch("VORLASK_JAIL_NET", jail_net_setting, tcp_allowed, error, false)) {
    return false;
  }
  if (!jail_on) return true;
  if (landlock_abi <= 0) {
    rules.unconfined_notice_due = true;
    return true;
  }
  std::string reason;
  const std::vector<os::JailRule> jail_rules = JailRules(program_folder);
  rules.jail = os::BuildLandlockRuleset(jail_rules, tcp_allowed, landlock_abi, reason);
  if (rules.jail < 0) {
    error = "VORLASK_JAIL: programs cannot be confined to the drives: " + reason;
    return false;
  }
  rules.readable = ReadablePaths(jail_rules);
  rules.no_network_rules_notice_due = !tcp_allowed && landlock_abi < os::kLandlockNetworkAbi;
  return true;
}

bool ExAllowed() { return Rules().ex_allowed; }

bool ExHandsOver() { return Rules().ex_hands_over; }

int ProgramJail() { return Rules().jail; }

bool TakeUnconfinedNotice() {
  const bool due = Rules().unconfined_notice_due;
  Rules().unconfined_notice_due = false;
  return due;
}

bool TakeNoNetworkRulesNotice() {
  const bool due = Rules().no_network_rules_notice_due;
  Rules().no_network_rules_notice_due = false;
  return due;
}

std::string JailReadablePathHolding(const std::string& host_path) {
  if (Rules().jail < 0) return {};
  const std::string path = RealPath(host_path);
  for (const std::string& folder : Rules().readable) {
    if (Beneath(path, folder)) return folder;
  }
  return {};
}

}  // namespace platform
