#include "platform/speaker.h"

#include <unistd.h>

namespace platform {

// The bell goes to standard error, which is the sysop's terminal when there is one
// and never disturbs the screen drawing on standard output.
void TerminalSpeaker::Sound(std::uint16_t) { Beep(); }

void TerminalSpeaker::Beep() {
  const char bell = 7;
  if (isatty(STDERR_FILENO)) (void)!write(STDERR_FILENO, &bell, 1);
}

}  // namespace platform
