// Programs that are not internal commands: finding them (the current directory,
// then each directory of PATH) and the environment they start with.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vcmd/interpreter.h"

namespace vcmd {

// The host path of the program a command word names, searched case-insensitively:
// a word with a drive or directory names its file directly; a bare word is looked
// for in the current directory, then in each PATH directory (host directories
// separated by ":", or DOS ones such as C:\BIN separated by ";"). A name without
// extension also finds NAME.COM and NAME.EXE. Only executable files count.
bool FindProgram(const Interpreter& in, const std::string& word, std::string& host_path);

// The directories of a PATH value, host or DOS style.
std::vector<std::string> SplitSearchPath(const std::string& path);

// The environment changes a started program gets: the drive map and current
// directories, and the variables SET removed.
std::vector<std::string> ProgramEnvironment(const Interpreter& in);

// The caller's channels the door handed the interpreter (the "fd:N" entries of
// VORLASK_PORTS, above the standard streams), to be handed on to a program under
// the same numbers so that a program built on the door kit reaches the caller.
std::vector<std::pair<int, int>> HandedOnChannels(const Interpreter& in);

}  // namespace vcmd
