// The platform's process-wide state in one place: every piece the process keeps
// between calls, each with the file that owns it and how it is reset. Tests swap the
// whole of it with ScopedProcessState the way they swap the screen. Only the signal
// handlers' flags stay in their own files (a handler may touch nothing else).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/interrupts.h"

namespace platform {

class TextScreen;
class Keyboard;
class Clock;
class Speaker;

namespace console {
class ConsoleTerminal;
}  // namespace console

// The machine the program runs on: the local console model, keyboard, clock and
// speaker, the command line. Tests replace any of them.
struct Machine {
  TextScreen* screen = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  Speaker* speaker = nullptr;
  // Command-line parameters, without the program name.
  std::vector<std::string> params;
};

struct ProcessState {
  // Owner: startup.cpp (the real pieces) or a test's fixture. Reset: all null, no params.
  Machine machine;
  // Owner: interrupts.cpp (raised once per byte of a display, so held here directly
  // and not behind a pointer). Reset: every vector uninstalled.
  std::array<InterruptHandler, 256> vectors;
  // Owner: console/console_terminal.cpp (InstallConsole). Reset: none installed.
  console::ConsoleTerminal* console = nullptr;
};

// The one state; a plain global, so a piece costs one load and no guard.
extern ProcessState g_process_state;
inline ProcessState& State() { return g_process_state; }

// Puts every piece back as it is when the process starts.
void ResetProcessState();

// For a test: a fresh state for the scope, the one before it put back at its end.
class ScopedProcessState {
 public:
  ScopedProcessState();
  ~ScopedProcessState();
  ScopedProcessState(const ScopedProcessState&) = delete;
  ScopedProcessState& operator=(const ScopedProcessState&) = delete;

 private:
  ProcessState saved_;
};

}  // namespace platform
