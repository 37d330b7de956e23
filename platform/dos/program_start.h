// What every program start of the DOS layer shares: the program found through the
// drive map, its command tail as words, the door's drives and directories in its
// environment, the jail and the working directory.
#pragma once

#include <cstdint>

#include "common/text.h"
#include "platform/os/process.h"

namespace platform::dos {

// Fills request for the program at path with tail; kOk or the DOS error (the
// program is not there).
std::uint16_t PrepareStart(const common::Text& path, const common::Text& tail, os::SpawnRequest& request);

}  // namespace platform::dos
