// COPY A+B C: several sources joined into one file, in DOS's ASCII mode (each
// source up to its first Ctrl-Z, one Ctrl-Z at the end) unless /B asks for the
// bytes as they are.
#pragma once

#include "vcmd/output.h"
#include "vcmd/path_words.h"

namespace vcmd {

// Whether COPY's parameters join sources with "+" ("A+B", "A + B", "A+").
bool IsCopyJoin(const Arguments& args);

// Runs a joining COPY: the sources, wildcards allowed, into the destination (the
// first source itself when none is named, which appends the others to it). The
// joined file is written beside the destination and replaces it only when complete.
int CopyJoin(const Arguments& args, Output& out);

}  // namespace vcmd
