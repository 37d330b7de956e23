// Set-up failures: the message in light red on the local screen only, two-tone
// beeps and exit code 1, and the details that name the file, its line and the value.
#pragma once

#include <string>
#include <string_view>

#include "common/text.h"

namespace door {

// A set-up failure: light red on the local screen only, two-tone beeps, exit code 1.
[[noreturn]] void FatalDoorError(const common::Text& message);
// The same with a second line, the detail that names the file, the line and the value.
[[noreturn]] void FatalDoorError(const common::Text& message, std::string_view detail);

// The full host path of a file the door reads by its DOS path, for the sysop: the
// file's own when it exists, else the name in the folder that exists, else the DOS
// path with the note that its folder is not found.
std::string SetUpFilePath(const common::Text& dos_path);
// "PATH, line N: "VALUE"", the value's control characters shown as dots and a long
// value cut, so the line stays readable whatever the file holds.
std::string LineDetail(const common::Text& dos_path, int line, const common::Text& value);
// "PATH has only N lines (M are needed)."
std::string ShortFileDetail(const common::Text& dos_path, int lines, int needed);
// "Looked for PATH."
std::string MissingFileDetail(const common::Text& dos_path);

}  // namespace door
