// `vorlask --monitor PATH|N` and `vorlask --list`, answered before the platform
// starts, as --help and --version are.
#pragma once

#include <optional>

namespace shell {

// The exit code when the command line asks for the monitor or the list; nothing when
// it asks for neither.
std::optional<int> AnswerMonitorRequest(int argc, char** argv);

}  // namespace shell
