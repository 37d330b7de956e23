// The PC keys the door reads turned into what a Linux program on a terminal reads
// for them: the bytes of an xterm keyboard.
#pragma once

#include <cstdint>
#include <string_view>

namespace shell {

// The bytes for a character key: the key itself, with Backspace as the terminal's
// erase character (DEL).
std::string_view BytesForCharacter(const std::uint8_t& key);
// The bytes for an extended key's scan code; empty for a key an xterm has no
// sequence for.
std::string_view BytesForScanCode(std::uint8_t scan);

}  // namespace shell
