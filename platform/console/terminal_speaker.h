// The real machine's speaker: the local terminal's bell.
#pragma once

#include <cstdint>

#include "platform/speaker.h"

namespace platform::console {

// Rings the local terminal's bell once per tone started.
class TerminalSpeaker final : public Speaker {
 public:
  void Sound(std::uint16_t hz) override;
  void NoSound() override {}
  void Beep() override;
};

}  // namespace platform::console
