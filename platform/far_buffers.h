// Buffers handed to an interrupt call as a far pointer (ES:DI): the registers are
// 16 bits wide, so a buffer is lent for the length of a call under a segment
// number, and the handler finds its bytes by that number and the offset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The most bytes a lent buffer holds: what CX can count and DI can reach.
constexpr std::size_t kMostFarBytes = 0xFFFF;

// One buffer lent for its scope under a free segment number (none when every slot
// is taken: Segment() is then 0, which finds nothing).
class LentBuffer {
 public:
  LentBuffer(const void* data, std::size_t size);
  ~LentBuffer();
  LentBuffer(const LentBuffer&) = delete;
  LentBuffer& operator=(const LentBuffer&) = delete;
  std::uint16_t Segment() const { return segment_; }

 private:
  std::uint16_t segment_ = 0;
};

// The size bytes at segment:offset, or nullptr unless they lie inside a lent buffer.
const std::uint8_t* FarBytes(std::uint16_t segment, std::uint16_t offset, std::size_t size);

}  // namespace platform
