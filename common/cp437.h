// Code page 437, the PC's character set: the glyph every byte shows on the screen
// (control bytes included, as the PC draws them) and the way back from Unicode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace common {

// The Unicode character the PC shows for a screen byte (NUL shows as a blank).
char32_t Cp437Glyph(std::uint8_t byte);

// The CP437 byte 80h-FFh that shows code_point, or -1 when none does (input of
// non-ASCII characters).
int Cp437FromUnicode(char32_t code_point);

// A character's UTF-8 form, at most four bytes.
struct Utf8Glyph {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
};
Utf8Glyph EncodeUtf8(char32_t code_point);

// The UTF-8 form of the glyph of every screen byte, computed once.
const std::array<Utf8Glyph, 256>& Cp437Utf8Table();

}  // namespace common
