// What DIR accepts as its arguments: paths, wildcards and switches, never the
// characters the command interpreter would take as a pipe or a redirection.
#pragma once

#include "common/text.h"

namespace shell {

// Whether the DIR line reaches the interpreter as a DIR and nothing else.
bool DirArgumentsAllowed(const common::Text& line);

// Refuses a DIR line that is not allowed with a DOS message; true when it did.
bool RefusedDirArguments(const common::Text& line);

}  // namespace shell
