// The question DEL asks before it deletes every file of a directory.
#pragma once

#include <string_view>

#include "vcmd/interpreter.h"
#include "vcmd/output.h"

namespace vcmd {

// Whether a DEL pattern (a directory already expanded to "DIR\*.*") takes every
// file of its directory, so DEL must ask first.
bool DeletesEveryFile(std::string_view pattern);

// Asks "Are you sure (Y/N)?" on out and reads the answer, a line, from the
// interpreter's input until it starts with Y or N; true only for Y. The end of the
// input counts as N.
bool ConfirmDeleteAll(const Interpreter& in, Output& out);

}  // namespace vcmd
