// --help and --version: what a sysop trying the program at a shell prompt gets,
// written to standard output before the platform touches the terminal.
#pragma once

#include <optional>
#include <string_view>

namespace shell {

// The version of the program, as the build names it.
std::string_view ProgramVersion();
// The short usage: the switches, the settings and where the manual is.
std::string_view UsageText();
// When a parameter is exactly --help (or -h) or --version: writes the usage or the version
// to standard output and gives the exit code (0, or 1 when the text could not be
// written). Nothing otherwise: every other command line is the door's.
std::optional<int> AnswerProgramInfo(int argc, char** argv);

}  // namespace shell
