#include "platform/dos/cp437_names.h"

#include <array>
#include <cstdint>

#include "platform/console/cp437.h"

namespace platform::dos {

namespace {

constexpr unsigned char kFirstHigh = 0x80;
// The byte ShortNameSource puts for a non-ASCII byte CP437 does not explain (DEL,
// which no short name holds).
constexpr char kNoShortNameChar = 0x7F;

// DOS's upper-case table for CP437 bytes 80h-A5h (the rest stay): the accented
// small letters become their capitals where CP437 has one, else the plain letter.
constexpr std::array<std::uint8_t, 0x26> kUpperHigh = {
    0x80, 0x9A, 0x45, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F,
    0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5};

// One character of a name: its length in bytes, and its CP437 byte (-1 when it is
// a UTF-8 character CP437 lacks, -2 when the byte forms no UTF-8 character).
struct NameChar {
  std::size_t length = 1;
  int cp437 = -2;
};

// The number of continuation bytes a UTF-8 lead byte announces, and the smallest
// code point that length may encode (no overlong forms); false for no lead byte.
bool LeadByte(std::uint8_t b, int& more, char32_t& code_point, char32_t& minimum) {
  if (b >= 0xC2 && b <= 0xDF) {
    more = 1, code_point = b & 0x1F, minimum = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more = 2, code_point = b & 0x0F, minimum = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    more = 3, code_point = b & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  return true;
}

// The character that starts at pos in a non-ASCII byte.
NameChar DecodeAt(std::string_view name, std::size_t pos) {
  NameChar c;
  int more = 0;
  char32_t cp = 0, minimum = 0;
  if (!LeadByte(static_cast<std::uint8_t>(name[pos]), more, cp, minimum)) return c;
  if (pos + static_cast<std::size_t>(more) >= name.size()) return c;  // cut off at the end
  for (int i = 1; i <= more; ++i) {
    const auto b = static_cast<std::uint8_t>(name[pos + i]);
    if ((b & 0xC0) != 0x80) return c;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return c;
  c.length = static_cast<std::size_t>(more) + 1;
  const int byte = console::Cp437FromUnicode(cp);
  // Only the character itself, not a look-alike the keyboard input accepts.
  c.cp437 = byte >= 0 && console::Cp437Glyph(static_cast<std::uint8_t>(byte)) == cp ? byte : -1;
  return c;
}

// Calls emit(bytes, kind) for every character of name: kind is the CP437 byte, -1
// for a character CP437 lacks, -2 for a byte that forms no character, and the byte
// itself for ASCII.
template <typename Emit>
void ForEachChar(std::string_view name, Emit emit) {
  for (std::size_t pos = 0; pos < name.size();) {
    const auto b = static_cast<std::uint8_t>(name[pos]);
    if (b < kFirstHigh) {
      emit(name.substr(pos, 1), static_cast<int>(b));
      ++pos;
      continue;
    }
    const NameChar c = DecodeAt(name, pos);
    emit(name.substr(pos, c.length), c.cp437);
    pos += c.length;
  }
}

}  // namespace

std::string Cp437Name(std::string_view host_name) {
  std::string out;
  ForEachChar(host_name, [&out](std::string_view bytes, int kind) {
    if (kind >= 0) {
      out += static_cast<char>(kind);
    } else {
      out += bytes;
    }
  });
  return out;
}

std::string ShortNameSource(std::string_view host_name) {
  std::string out;
  ForEachChar(host_name, [&out](std::string_view bytes, int kind) {
    if (kind >= 0) {
      out += static_cast<char>(kind);
    } else {
      out.append(bytes.size(), kNoShortNameChar);
    }
  });
  return out;
}

char DosUpperByte(char c) {
  const auto u = static_cast<std::uint8_t>(c);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (u >= kFirstHigh && u < kFirstHigh + kUpperHigh.size()) return static_cast<char>(kUpperHigh[u - kFirstHigh]);
  return c;
}

std::string DosFoldedName(std::string_view name) {
  std::string out;
  ForEachChar(name, [&out](std::string_view bytes, int kind) {
    if (kind >= 0) {
      out += DosUpperByte(static_cast<char>(kind));
    } else if (kind == -2) {
      out += DosUpperByte(bytes[0]);
    } else {
      out += bytes;
    }
  });
  return out;
}

}  // namespace platform::dos
