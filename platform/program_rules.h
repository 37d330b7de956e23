// What the programs the door starts may do: whether EX runs any (VORLASK_EX), and
// the jail every one of them runs in (VORLASK_JAIL): the mapped drives' folders in
// full; the system's program folders and the interpreter's to read and run; a few
// files programs read to start; the null and terminal devices; nothing else.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Reads both settings ("on" or "off", in any case; unset means on; VORLASK_EX also
// takes "handover") and, with the
// jail on where the kernel offers Landlock (landlock_abi above 0), builds the
// jail once from the drive map, the program folder (the folder of the door's own
// binary, where the interpreter lies) and COMSPEC's folder. False with a message
// naming the setting.
bool SetUpProgramRules(std::string_view ex_setting, std::string_view jail_setting,
                       const std::string& program_folder, int landlock_abi, std::string& error);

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

}  // namespace platform
