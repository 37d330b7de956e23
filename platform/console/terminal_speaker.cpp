#include "platform/console/terminal_speaker.h"

#include "platform/console/local_console.h"

namespace platform::console {

// A tone rings the local terminal's bell once; the bell goes out with the screen
// drawing, so it sounds only on a terminal that shows the door.
void TerminalSpeaker::Sound(std::uint16_t) { Beep(); }

void TerminalSpeaker::Beep() { Bell(); }

}  // namespace platform::console
