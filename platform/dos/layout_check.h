// The start-up check of the door's own files: its binary, the command interpreter,
// its configuration and the drop file, each warned about once when it lies inside a
// drive where callers can change it, and the interpreter when it cannot be found.
// The warnings wait until the session has decided where the sysop sees them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace platform {

// Notes a warning when the host file lies inside a callers' drive and the door's
// user may change it or its folder; what names it in the warning ("the door's binary").
void CheckOutsideDrives(std::string_view what, const std::string& host_path);
// The same for a file the door reads by its DOS path (its configuration, the drop file).
void CheckDosFileOutsideDrives(std::string_view what, const common::Text& dos_path);
// Notes a warning, with the path tried, when the program COMSPEC names is missing or
// cannot be run, and otherwise checks that it lies outside the drives.
void CheckInterpreter();

// Notes a warning for the sysop.
void AddStartUpWarning(std::string line);
// The warnings noted so far, taken once.
std::vector<std::string> TakeStartUpWarnings();

}  // namespace platform
