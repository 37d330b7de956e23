#include "platform/far_buffers.h"

#include "platform/process_state.h"

namespace platform {

namespace {

// Slot i lends its buffer under segment kFirstLentSegment + i.
constexpr std::uint16_t kFirstLentSegment = 0x9000;

// The lent slot a segment number names, or nullptr.
LentSegment* SlotOf(std::uint16_t segment) {
  auto& slots = State().lent_segments;
  const std::size_t index = static_cast<std::size_t>(segment) - kFirstLentSegment;
  if (segment < kFirstLentSegment || index >= slots.size()) return nullptr;
  LentSegment& slot = slots[index];
  return slot.base ? &slot : nullptr;
}

}  // namespace

LentBuffer::LentBuffer(const void* data, std::size_t size) {
  auto& slots = State().lent_segments;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].base) continue;
    slots[i] = LentSegment{static_cast<const std::uint8_t*>(data), size < kMostFarBytes ? size : kMostFarBytes};
    // A buffer of no bytes still needs a base that is not null, to hold its slot.
    if (!slots[i].base) slots[i].base = reinterpret_cast<const std::uint8_t*>(&slots[i]);
    segment_ = static_cast<std::uint16_t>(kFirstLentSegment + i);
    return;
  }
}

LentBuffer::~LentBuffer() {
  if (LentSegment* slot = SlotOf(segment_)) *slot = LentSegment{};
}

const std::uint8_t* FarBytes(std::uint16_t segment, std::uint16_t offset, std::size_t size) {
  const LentSegment* slot = SlotOf(segment);
  if (!slot || offset > slot->size || size > slot->size - offset) return nullptr;
  return slot->base + offset;
}

}  // namespace platform
