// Placeholder until the shell lands.
#include "shell/commands.h"
#include "shell/shell.h"
#include "platform/exit_chain.h"

namespace shell {
// shell_main.cpp defines state and ShellMain as well, so a program can link only one of the two.
ShellState state;
// shell.h declares this [[noreturn]], so it has to end in Halt; returning would be undefined
// behaviour.
void ShellMain() { platform::Halt(0); }
void InitShell() {}
void ShowBanner() {}
void CommandLoop() {}
void ShowPrompt() {}
// Cleared so that the caller gets an empty line, not the text's earlier contents.
void ReadCommandLine(Text& line) { line.Clear(); }
void AddToHistory(const Text&) {}
Text LeftText(const Text& s, std::uint8_t n) { return s.Copy(0, n); }
void ShellWrite(const Text&) {}
void ChangeDirCommand(const common::Text&) {}
void MakeDirCommand(const common::Text&) {}
void RemoveDirCommand(const common::Text&) {}
void DeleteFileCommand(const common::Text&) {}
void DriveChangeCommand(const common::Text&) {}
void ExecuteCommand(const common::Text&) {}
void DirCommand(const common::Text&) {}
void RunExternal(const common::Text&, const common::Text&) {}
void SaveScreen() {}
void RestoreScreen() {}
}  // namespace shell
