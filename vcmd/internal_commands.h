// The internal commands. Each gets the interpreter, the raw rest of its command
// (after the command word) and where its output goes; it returns its exit code
// (0 on success) and writes its own messages.
#pragma once

#include <string>

#include "vcmd/command_line.h"
#include "vcmd/interpreter.h"
#include "vcmd/output.h"

namespace vcmd {

using CommandHandler = int (*)(Interpreter& in, const std::string& rest, Output& out);

// The internal command a command word names, or nullptr. A name glued to its
// argument by "." or "\" ("CD..", "ECHO.", "CD\DOORS") is split: the glued part
// moves into word.rest.
CommandHandler FindInternal(CommandWord& word);

int DirCommand(Interpreter& in, const std::string& rest, Output& out);
int ChangeDirCommand(Interpreter& in, const std::string& rest, Output& out);
int MakeDirCommand(Interpreter& in, const std::string& rest, Output& out);
int RemoveDirCommand(Interpreter& in, const std::string& rest, Output& out);
int DeleteCommand(Interpreter& in, const std::string& rest, Output& out);
int RenameCommand(Interpreter& in, const std::string& rest, Output& out);
int CopyCommand(Interpreter& in, const std::string& rest, Output& out);
int TypeCommand(Interpreter& in, const std::string& rest, Output& out);
int EchoCommand(Interpreter& in, const std::string& rest, Output& out);
int SetCommand(Interpreter& in, const std::string& rest, Output& out);
int VerCommand(Interpreter& in, const std::string& rest, Output& out);
int ClsCommand(Interpreter& in, const std::string& rest, Output& out);
int ExitCommand(Interpreter& in, const std::string& rest, Output& out);
// "D:" alone: makes D the current drive.
int SelectDriveCommand(Interpreter& in, const std::string& rest, Output& out);

}  // namespace vcmd
