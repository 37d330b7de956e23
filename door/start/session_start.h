// Bringing the door session up and taking it down.
#pragma once

#include <string>
#include <string_view>

#include "common/text.h"

namespace door {

// The door kit's defaults, before any shell code runs.
void InitDoorDefaults();
// Exit handler, configuration, drop file, port, colours, status line.
void StartDoorSession();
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
// Runs at every end: resets the caller's colours, flushes and releases the port,
// restores the cursor shape, reinstalls the previous exit procedure.
void DoorExitHandler();
// The normal underline cursor (interrupt 10h, AH=01h, CX=0607h).
void RestoreCursorShape();

}  // namespace door
