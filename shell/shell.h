// The shell front end: start-up, banner, command loop, prompt, line editor with
// history, and ShellWrite with tilde markup.
#pragma once

#include <array>
#include <cstdint>

#include "common/text.h"
#include "platform/exit_chain.h"

namespace shell {

using common::Text;

// Runs a program and waits for it, as the platform's 4B00h service does.
using ProgramRunner = std::uint16_t (*)(const Text& path, const Text& tail, int& exit_code);

// The shell's own state: the command history, slot 15 the newest line.
struct ShellState {
  static constexpr int kHistorySlots = 15;
  std::array<Text, kHistorySlots + 1> CommandHistory;  // slots 1..15; index 0 unused
  // The program runner RunExternal uses; nullptr means the platform's own. Tests put
  // in one that records the command line or acts as the child.
  ProgramRunner RunProgram = nullptr;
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
// The current directory for the prompt and CD: the drive's root when it cannot be read.
Text ShownDirectory();
// ShellWrite of a + b + c as one text, or piece by piece when the joined text would
// be cut at 255 characters (so a long name never loses the line ends after it).
void ShellWriteJoined(const Text& a, const Text& b, const Text& c);

}  // namespace shell
