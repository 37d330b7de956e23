#include "common/cp437_utf8.h"

#include "common/cp437.h"

namespace common {

namespace {

constexpr std::uint8_t kUnknown = '?';

// The CP437 byte of a code point, or "?".
std::uint8_t Cp437Of(std::uint32_t cp) {
  if (cp < 0x80) return static_cast<std::uint8_t>(cp);
  const int byte = Cp437FromUnicode(static_cast<char32_t>(cp));
  return byte < 0 ? kUnknown : static_cast<std::uint8_t>(byte);
}

}  // namespace

std::size_t Cp437ToUtf8(std::uint8_t byte, std::uint8_t out[3]) {
  if (byte < 0x80) {
    out[0] = byte;
    return 1;
  }
  // The screen's own table: bytes 80h-FFh are two or three UTF-8 bytes.
  const Utf8Glyph& g = Cp437Utf8Table()[byte];
  for (std::uint8_t i = 0; i < g.length; ++i) out[i] = static_cast<std::uint8_t>(g.bytes[i]);
  return g.length;
}

std::size_t Utf8ToCp437::Feed(std::uint8_t byte, std::uint8_t out[2]) {
  std::size_t n = 0;
  if (missing_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      if (--missing_ > 0) return 0;
      bool valid = code_point_ >= minimum_ && code_point_ <= 0x10FFFF && !(code_point_ >= 0xD800 && code_point_ <= 0xDFFF);
      out[0] = valid ? Cp437Of(code_point_) : kUnknown;
      return 1;
    }
    // The sequence broke off: it stands for one unknown character.
    missing_ = 0;
    out[n++] = kUnknown;
  }
  if (byte < 0x80) {
    out[n++] = byte;
  } else if ((byte & 0xE0) == 0xC0) {
    code_point_ = byte & 0x1F;
    minimum_ = 0x80;
    missing_ = 1;
  } else if ((byte & 0xF0) == 0xE0) {
    code_point_ = byte & 0x0F;
    minimum_ = 0x800;
    missing_ = 2;
  } else if ((byte & 0xF8) == 0xF0) {
    code_point_ = byte & 0x07;
    minimum_ = 0x10000;
    missing_ = 3;
  } else {
    out[n++] = kUnknown;  // a stray continuation byte or F8h-FFh
  }
  return n;
}

}  // namespace common
