#include "common/key_queue.h"

namespace common {

void KeyQueue::Push(PcKey key) {
  if (!key.IsKey()) return;
  const bool extended = key.character == kExtendedKey;
  if (Room() < (extended ? 2u : 1u)) return;
  Put(key.character);
  if (extended) Put(key.scan);
}

std::uint8_t KeyQueue::Take() {
  if (count_ == 0) return 0;
  const std::uint8_t b = ring_[head_];
  head_ = (head_ + 1) % kBytes;
  --count_;
  return b;
}

// One byte at the ring's end (room is known to be there).
void KeyQueue::Put(std::uint8_t byte) {
  ring_[(head_ + count_) % kBytes] = byte;
  ++count_;
}

}  // namespace common
