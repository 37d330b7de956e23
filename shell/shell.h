// The shell front end: start-up, banner, command loop, prompt, line editor with
// history, and ShellWrite with tilde markup.
#pragma once

#include <array>
#include <cstdint>

#include "common/text.h"

namespace shell {

using common::Text;

// The shell's own state: the command history, slot 15 the newest line.
struct ShellState {
  static constexpr int kHistorySlots = 15;
  std::array<Text, kHistorySlots + 1> CommandHistory;  // slots 1..15; index 0 unused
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

}  // namespace shell
