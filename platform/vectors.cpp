// Handing the local terminal to a launched program and taking it back.
#include "platform/vectors.h"

#include "platform/console/console_terminal.h"
#include "platform/console/terminal_modes.h"

namespace platform {

void HandBackVectors() {
  if (console::ConsoleTerminal* c = console::InstalledConsole()) {
    c->HandBack();
  } else {
    console::terminal::SetInterruptSignalsIgnored(true);
  }
}

void TakeOverVectors() {
  if (console::ConsoleTerminal* c = console::InstalledConsole()) {
    c->TakeOver();
  } else {
    console::terminal::SetInterruptSignalsIgnored(false);
  }
}

}  // namespace platform
