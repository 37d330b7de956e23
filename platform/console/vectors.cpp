// Handing the local terminal to a launched program and taking it back.
#include "platform/console/vectors.h"

#include "platform/console/console_terminal.h"
#include "platform/console/terminal_modes.h"

namespace platform::console {

void HandBackVectors() {
  if (ConsoleTerminal* c = InstalledConsole()) {
    c->HandBack();
  } else {
    terminal::SetInterruptSignalsIgnored(true);
  }
}

void TakeOverVectors() {
  if (ConsoleTerminal* c = InstalledConsole()) {
    c->TakeOver();
  } else {
    terminal::SetInterruptSignalsIgnored(false);
  }
}

}  // namespace platform::console
