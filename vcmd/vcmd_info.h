// vcmd --help and --version: what a sysop trying the interpreter at a shell prompt
// gets, written to standard output before any drive is mapped.
#pragma once

#include <optional>
#include <string_view>

namespace vcmd {

// The usage text that --help (or -h) writes.
std::string_view VcmdUsageText();
// When the first parameter is exactly --help, -h or --version: writes the usage or
// "vcmd VERSION" to standard output and gives the exit code (0, or 1 when it could
// not be written). Nothing otherwise, so "vcmd /c ECHO --help" is a command line.
std::optional<int> AnswerVcmdInfo(int argc, char** argv);

}  // namespace vcmd
