// Pseudo-terminals for the programs the door runs: a master the door keeps and a
// slave that becomes the program's controlling terminal and standard streams.
#pragma once

#include <string>

namespace platform::os {

struct PtyPair {
  int master = -1;  // the door's end: close-on-exec and non-blocking
  int slave = -1;   // the program's end: close-on-exec, not made the door's terminal
};

// A new pseudo-terminal sized columns x rows, in the kernel's default modes (echo,
// line editing, NL out as CR NL). False with error set to the host's errno.
bool OpenPty(int columns, int rows, PtyPair& pty, int& error);

}  // namespace platform::os
