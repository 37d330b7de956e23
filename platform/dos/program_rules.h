// What the programs the door starts may do: whether EX runs any (VORLASK_EX), and
// the jail every one of them runs in (VORLASK_JAIL): the mapped drives' folders in
// full; the system's program folders and the interpreter's to read and run; a few
// files programs read to start; the null and terminal devices; no TCP port bound or
// connected to unless VORLASK_JAIL_NET allows it; nothing else.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Reads the settings ("on" or "off", in any case; unset means on for VORLASK_EX
// and VORLASK_JAIL, off for VORLASK_JAIL_NET; VORLASK_EX also takes "handover")
// and, with the jail on where the kernel offers Landlock (landlock_abi above 0),
// builds the jail once from the drive map, the program folder (the folder of the door's own binary, where the
// interpreter lies) and COMSPEC's folder. False with a message naming the setting.
bool SetUpProgramRules(std::string_view ex_setting, std::string_view jail_setting,
                       const std::string& program_folder, int landlock_abi, std::string& error,
                       std::string_view jail_net_setting = {});

// Whether EX may run programs.
bool ExAllowed();
// Whether EX hands the caller's channel to its program (VORLASK_EX=handover) instead
// of running it on a terminal of its own that the door relays.
bool ExHandsOver();

// The Landlock ruleset every program the door starts enters; -1: they run unconfined.
int ProgramJail();

// True exactly once when the jail is on but the kernel offers no Landlock, so the
// sysop is told that programs run unconfined.
bool TakeUnconfinedNotice();

// True exactly once when the jail is built to keep programs off TCP but the kernel
// has no network rules (before ABI 4), so the sysop is told that programs may still
// use the network.
bool TakeNoNetworkRulesNotice();

// The path the jail lets programs read beneath that holds host_path (host_path
// itself included), both as real paths; empty when none does or no jail is built.
std::string JailReadablePathHolding(const std::string& host_path);

}  // namespace platform
