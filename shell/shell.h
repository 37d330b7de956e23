// The shell front end: start-up, banner, command loop, prompt, line editor with
// history, and ShellWrite with tilde markup.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "common/text.h"
#include "platform/exit_chain.h"

namespace shell {

using common::Text;

// Runs a program and waits for it, as the platform's 4B00h service does.
using ProgramRunner = std::uint16_t (*)(const Text& path, const Text& tail, int& exit_code);

// The shell's own state: the command history, slot 15 the newest line, the line
// being carried out as the caller typed it, and the redraw of the line being edited.
struct ShellState {
  static constexpr int kHistorySlots = 15;
  std::array<Text, kHistorySlots + 1> CommandHistory;  // slots 1..15; index 0 unused
  // The line the command loop dispatches now, trimmed but in the case it was typed,
  // with a glued built-in word split off as in the dispatched line (so its command
  // word and the rest stand at the same positions): a program's line reaches the
  // program as typed, while the built-ins read the upper-cased line.
  Text TypedLine;
  // The program runner RunExternal uses; nullptr means the platform's own. Tests put
  // in one that records the command line or acts as the child.
  ProgramRunner RunProgram = nullptr;
  // Draws the prompt and the line being edited again whole: set by ReadCommandLine for
  // the time of one edit (empty otherwise), for the redraw the key wait asks for after
  // a chat or a change of the caller's width.
  std::function<void()> RedrawLine;
};
extern ShellState state;

[[noreturn]] void ShellMain();
void InitShell();
void ShowBanner();
void CommandLoop();
void ShowPrompt();
void ReadCommandLine(Text& line);
void AddToHistory(const Text& line);
Text LeftText(const Text& s, std::uint8_t n);
void ShellWrite(const Text& s);

// Carries out one normalised command line (upper case, trimmed); true for EXIT.
bool DispatchCommand(const Text& line);
// The normalised form of a typed line (trimmed, upper case, a glued built-in word
// split off); keeps the same line in its typed case in state.TypedLine.
Text NormaliseLine(const Text& typed);
// The current directory for the prompt and CD: the drive's root when it cannot be read.
Text ShownDirectory();
// The current directory of a drive in the same form.
Text ShownDirectoryOf(char drive);
// ShellWrite of the markup before, the name written as the characters it holds
// (tilde markup in a name shows as it stands), then ShellWrite of the markup after;
// nothing is cut, however long the name.
void ShellWriteWithName(const Text& before, const Text& name, const Text& after);

}  // namespace shell
