// The command handlers: built-in directory and file commands, program launch and
// captured listings. Each takes the whole normalised command line.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/text.h"

namespace shell {

// The longest command tail a launched program can be given.
constexpr std::size_t kMaxCommandTail = 126;
// The More prompt of the paged displays (DIR /P and TYPE).
constexpr std::string_view kMorePrompt = "Press enter to continue...";

// Before dispatch: true when the line needed the current directory and it had been
// removed; the nearest existing one is current now and the caller has been told.
bool CurrentDirectoryLost(const common::Text& line);
void ChangeDirCommand(const common::Text& line);
void MakeDirCommand(const common::Text& line);
void RemoveDirCommand(const common::Text& line);
void DeleteFileCommand(const common::Text& line);
void DriveChangeCommand(const common::Text& line);
void ExecuteCommand(const common::Text& line);
void DirCommand(const common::Text& line);
void TypeCommand(const common::Text& line);
void RunExternal(const common::Text& path, const common::Text& command_line);
void SaveScreen();
void RestoreScreen();

// The command interpreter COMSPEC names, read afresh (empty when unset).
common::Text CommandInterpreter();
// Tells the sysop once when programs run unconfined or may use the network.
void TellIfUnconfined();
// The refusal for a command whose tail would not fit.
void ReportCommandTooLong();

}  // namespace shell
