// The PC speaker: the real machine's rings the local terminal's bell, and tests
// replace it with a recording one.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Sound(std::uint16_t hz) = 0;
  virtual void NoSound() = 0;
  // The bell character written to the console.
  virtual void Beep() = 0;
};

// Records what was played, for tests.
class RecordingSpeaker final : public Speaker {
 public:
  void Sound(std::uint16_t hz) override { tones.push_back(hz); }
  void NoSound() override { tones.push_back(0); }
  void Beep() override { ++beeps; }
  std::vector<std::uint16_t> tones;  // 0 marks a NoSound
  int beeps = 0;
};

}  // namespace platform
