// The command handlers: built-in directory and file commands, program launch and
// captured listings. Each takes the whole normalised command line.
#pragma once

#include "common/text.h"

namespace shell {

void ChangeDirCommand(const common::Text& line);
void MakeDirCommand(const common::Text& line);
void RemoveDirCommand(const common::Text& line);
void DeleteFileCommand(const common::Text& line);
void DriveChangeCommand(const common::Text& line);
void ExecuteCommand(const common::Text& line);
void DirCommand(const common::Text& line);
void RunExternal(const common::Text& path, const common::Text& command_line);
void SaveScreen();
void RestoreScreen();

}  // namespace shell
