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
constexpr std::uint8_t kDelete = 0x7F;

// Clear to end of line, as sent to the caller.
inline constexpr const char* kClearEolSequence = "\x1b[K";
// Erase the whole screen and put the cursor at its top left, as sent to the caller.
inline constexpr const char* kClearScreenSequence = "\x1b[2J\x1b[H";

// A key that erases left of the cursor: Backspace, or DEL from the caller, whose
// terminal sends it for its Backspace key (DEL from the local keyboard is the PC's
// Ctrl-Backspace, which stays an ordinary key).
constexpr bool IsBackspaceKey(std::uint8_t key, bool remote) {
  return key == kBackspace || (key == kDelete && remote);
}

}  // namespace door
