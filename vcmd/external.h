// Programs that are not internal commands: finding them (the current directory,
// then each directory of PATH) and the environment they start with.
#pragma once

#include <string>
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

}  // namespace vcmd
