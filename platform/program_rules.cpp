// What the programs the door starts may do. The jail is built once at start-up: the
// drive map is fixed from then on, and one ruleset serves every program.
#include "platform/program_rules.h"

#include <unistd.h>

#include <cctype>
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

// "on" or "off" in any case, unset meaning on; false for anything else.
bool ParseSwitch(const char* name, std::string_view value, bool& on, std::string& error) {
  std::string lower;
  for (char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.empty() || lower == "on") {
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
  for (const dos::Drive& d : dos::Drives().drives) {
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

}  // namespace

bool SetUpProgramRules(std::string_view ex_setting, std::string_view jail_setting,
                       const std::string& program_folder, int landlock_abi, std::string& error) {
  ProgramRules& rules = Rules();
  if (rules.jail >= 0) close(rules.jail);
  rules = ProgramRules();
  bool jail_on = true;
  if (!ParseExSetting(ex_setting, rules, error) ||
      !ParseSwitch("VORLASK_JAIL", jail_setting, jail_on, error)) {
    return false;
  }
  if (!jail_on) return true;
  if (landlock_abi <= 0) {
    rules.unconfined_notice_due = true;
    return true;
  }
  std::string reason;
  rules.jail = os::BuildLandlockRuleset(JailRules(program_folder), landlock_abi, reason);
  if (rules.jail < 0) {
    error = "VORLASK_JAIL: programs cannot be confined to the drives: " + reason;
    return false;
  }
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

}  // namespace platform
