// The control characters and fixed sequences the door terminal writes and reads.
#pragma once

#include <cstdint>

namespace door {

constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::uint8_t kEscape = 0x1B;

// Clear to end of line, as sent to the caller.
inline constexpr const char* kClearEolSequence = "\x1b[K";

}  // namespace door
