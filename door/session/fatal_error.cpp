// Set-up failures: the message in light red on the local screen only, two-tone
// beeps, exit code 1.
#include <string>

#include "door/session/local_notice.h"
#include "door/session/session_start.h"
#include "platform/console/local_console.h"
#include "platform/exit_chain.h"
#include "platform/machine.h"

namespace door {

namespace {
constexpr std::uint8_t kLightRed = 12;
constexpr std::uint16_t kLowToneHz = 800;
constexpr std::uint16_t kHighToneHz = 1000;
constexpr std::uint32_t kToneMs = 100;
constexpr std::uint32_t kAfterTonesMs = 1000;
constexpr int kToneRounds = 2;
constexpr int kSetupFailureCode = 1;
}  // namespace

// Writes a line on the local screen and the console's notice.
void WriteLocalNotice(std::string_view line) {
  platform::Screen().WriteLine(line);
  platform::console::Notice(line);
}

// Reports a set-up failure on the local screen and ends the program with code 1.
void FatalDoorError(const common::Text& message) {
  platform::TextScreen& screen = platform::Screen();
  screen.SetTextColor(kLightRed);
  screen.NewLine();
  WriteLocalNotice(message.View());
  platform::Speaker& speaker = platform::Beeper();
  platform::Clock& clock = platform::SystemTime();
  for (int round = 0; round < kToneRounds; ++round) {
    speaker.Sound(kLowToneHz);
    clock.Delay(kToneMs);
    speaker.Sound(kHighToneHz);
    clock.Delay(kToneMs);
  }
  speaker.NoSound();
  clock.Delay(kAfterTonesMs);
  platform::Halt(kSetupFailureCode);
}

}  // namespace door
