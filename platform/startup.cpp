#include "platform/startup.h"

#include "platform/exit_chain.h"
#include "platform/machine.h"

namespace platform {

// Placeholder: a headless console with no keys until the console lands.
void StartUp(int argc, char** argv) {
  static TextScreen screen;
  static FakeKeyboard keyboard;
  static SystemClock clock;
  static TerminalSpeaker speaker;
  Machine& m = GetMachine();
  m.screen = &screen;
  m.keyboard = &keyboard;
  m.clock = &clock;
  m.speaker = &speaker;
  for (int i = 1; i < argc; ++i) m.params.emplace_back(argv[i]);
  InstallEndSignals();
}

}  // namespace platform
