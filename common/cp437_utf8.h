// CP437, the PC's character set, to UTF-8 and back, for callers whose terminal
// speaks UTF-8. Bytes below 80h are ASCII on both sides and pass unchanged, so
// control characters and ANSI sequences are untouched.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

// The UTF-8 form of a CP437 byte into out (1 to 3 bytes); its length.
std::size_t Cp437ToUtf8(std::uint8_t byte, std::uint8_t out[3]);

// Collects UTF-8 bytes into CP437 characters; a character CP437 lacks, or a broken
// sequence, becomes "?".
class Utf8ToCp437 {
 public:
  // Feeds one byte; the characters it completes go into out, their count is
  // returned (0, 1, or 2 when a byte breaks a sequence: "?" for the broken one,
  // then the byte taken afresh).
  std::size_t Feed(std::uint8_t byte, std::uint8_t out[2]);

 private:
  std::uint32_t code_point_ = 0;
  std::uint32_t minimum_ = 0;  // smallest code point the sequence may encode (no overlongs)
  int missing_ = 0;            // continuation bytes still to come
};

}  // namespace common
