/*
 * Converts between CP437 bytes and UTF-8, one byte per call. Towards UTF-8 each byte stands alone
 * and needs only the table. From UTF-8, a half-read sequence stays in the decoder's members
 * between calls; the finished code point is then looked up in the same table, with the look-alikes
 * as a second try. Malformed input and characters without a CP437 byte come out as a question
 * mark.
 */
#include "platform/fossil/cp437_utf8.h"

namespace platform::fossil {

namespace {

// The Unicode characters of CP437 80h-FFh, as the PC shows them.
constexpr std::uint16_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Look-alikes a UTF-8 terminal may send for characters CP437 has.
struct Alias {
  std::uint32_t code_point;
  std::uint8_t byte;
};
constexpr Alias kAliases[] = {
    {0x03B2, 0xE1},  // Greek beta for sharp s
    {0x03BC, 0xE6},  // Greek mu for micro sign
    {0x2126, 0xEA},  // ohm sign for omega
};

constexpr std::uint8_t kUnknown = '?';

// The CP437 byte of a code point, or "?".
std::uint8_t Cp437Of(std::uint32_t cp) {
  if (cp < 0x80) return static_cast<std::uint8_t>(cp);
  for (int i = 0; i < 128; ++i)
    if (kHighHalf[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
  // Reached only when the table has no exact match, so a look-alike cannot displace a character
  // CP437 really has.
  for (const Alias& a : kAliases)
    if (a.code_point == cp) return a.byte;
  return kUnknown;
}

}  // namespace

std::size_t Cp437ToUtf8(std::uint8_t byte, std::uint8_t out[3]) {
  if (byte < 0x80) {
    out[0] = byte;
    return 1;
  }
  // Table values lie between 80h and FFFFh, so two or three bytes are enough: 82h gives E9h and
  // goes out as C3 A9, C9h gives 2554h and goes out as E2 95 94.
  std::uint32_t cp = kHighHalf[byte - 0x80];
  if (cp < 0x800) {
    out[0] = static_cast<std::uint8_t>(0xC0 | (cp >> 6));
    out[1] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<std::uint8_t>(0xE0 | (cp >> 12));
  out[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
  return 3;
}

// Returns the number of bytes written: 0 while a sequence is incomplete, and 2 when a byte breaks
// one off and yields a character itself, as C3 41 gives "?A".
std::size_t Utf8ToCp437::Feed(std::uint8_t byte, std::uint8_t out[2]) {
  std::size_t n = 0;
  if (missing_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      if (--missing_ > 0) return 0;
      // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 80h, and so becomes
      // "?" and not a NUL.
      bool valid = code_point_ >= minimum_ && code_point_ <= 0x10FFFF && !(code_point_ >= 0xD800 && code_point_ <= 0xDFFF);
      out[0] = valid ? Cp437Of(code_point_) : kUnknown;
      return 1;
    }
    // The sequence broke off: it stands for one unknown character.
    missing_ = 0;
    out[n++] = kUnknown;
  }
  // A byte that broke a sequence off is still undecoded and starts afresh here.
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

}  // namespace platform::fossil
