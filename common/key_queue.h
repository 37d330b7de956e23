// The key queue: decoded PC keys waiting to be taken, byte by byte as the BIOS
// gives them (an extended key as 0 and then its scan code), in a fixed ring.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/key_codes.h"

namespace common {

class KeyQueue {
 public:
  // Key bytes the queue holds; further keys are dropped at the cap, whole, as a
  // full BIOS keyboard buffer drops them.
  static constexpr std::size_t kBytes = 256;

  // Queues a key (one byte, or 0 and the scan code), or drops it whole when full.
  void Push(PcKey key);
  bool Empty() const { return count_ == 0; }
  // The next key byte (0 when none).
  std::uint8_t Take();
  // Room left, in bytes.
  std::size_t Room() const { return kBytes - count_; }

 private:
  void Put(std::uint8_t byte);

  std::array<std::uint8_t, kBytes> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace common
