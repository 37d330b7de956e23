#include "platform/dos/cp437_names.h"

#include <array>
#include <cstdint>

#include "common/cp437.h"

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

// What a character of a name is besides its CP437 byte (0-255).
constexpr int kLackedByCp437 = -1;  // a UTF-8 character CP437 lacks
constexpr int kNoUtf8 = -2;         // a byte that forms no UTF-8 character

// One character of a name: its length in bytes, and its CP437 byte or kind.
struct NameChar {
  std::size_t length = 1;
  int cp437 = kNoUtf8;
};

// What a UTF-8 lead byte announces: the continuation bytes that follow, the code
// point bits it holds, and the smallest code point that length may encode (no
// overlong forms).
struct Lead {
  int more = 0;  // 0: no lead byte
  char32_t bits = 0;
  char32_t minimum = 0;
};
Lead LeadOf(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, static_cast<char32_t>(b & 0x1F), 0x80};
  if (b >= 0xE0 && b <= 0xEF) return {2, static_cast<char32_t>(b & 0x0F), 0x800};
  if (b >= 0xF0 && b <= 0xF4) return {3, static_cast<char32_t>(b & 0x07), 0x10000};
  return {};
}

// The character that starts at pos in a non-ASCII byte.
NameChar DecodeAt(std::string_view name, std::size_t pos) {
  NameChar c;
  const Lead lead = LeadOf(static_cast<std::uint8_t>(name[pos]));
  const auto more = static_cast<std::size_t>(lead.more);
  if (more == 0 || pos + more >= name.size()) return c;  // no lead byte, or cut off at the end
  char32_t cp = lead.bits;
  for (std::size_t i = 1; i <= more; ++i) {
    const auto b = static_cast<std::uint8_t>(name[pos + i]);
    if ((b & 0xC0) != 0x80) return c;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < lead.minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return c;
  c.length = more + 1;
  const int byte = common::Cp437FromUnicode(cp);
  // Only the character itself, not a look-alike the keyboard input accepts.
  c.cp437 = byte >= 0 && common::Cp437Glyph(static_cast<std::uint8_t>(byte)) == cp ? byte : kLackedByCp437;
  return c;
}

// Calls emit(bytes, kind) for every character of name: kind is its CP437 byte (an
// ASCII byte itself), kLackedByCp437 or kNoUtf8.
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

// Whether every byte of name is ASCII: each character is then its own CP437 byte,
// which is most names, taken without decoding them character by character.
bool AllAscii(std::string_view name) {
  for (char c : name) {
    if (static_cast<std::uint8_t>(c) >= kFirstHigh) return false;
  }
  return true;
}

}  // namespace

std::string Cp437Name(std::string_view host_name) {
  if (AllAscii(host_name)) return std::string(host_name);
  std::string out;
  out.reserve(host_name.size());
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
  if (AllAscii(host_name)) return std::string(host_name);
  std::string out;
  out.reserve(host_name.size());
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
  out.reserve(name.size());
  if (AllAscii(name)) {
    for (char c : name) out += DosUpperByte(c);
    return out;
  }
  ForEachChar(name, [&out](std::string_view bytes, int kind) {
    if (kind >= 0) {
      out += DosUpperByte(static_cast<char>(kind));
    } else if (kind == kNoUtf8) {
      out += DosUpperByte(bytes[0]);
    } else {
      out += bytes;
    }
  });
  return out;
}

bool FoldsTo(std::string_view name, std::string_view folded) {
  std::size_t at = 0;  // how much of folded the characters so far matched
  // One folded byte for a CP437 character or a stray byte, the character's own
  // bytes for one that CP437 lacks, as DosFoldedName gives them.
  auto matches = [&](std::string_view bytes) {
    if (folded.size() - at < bytes.size() || folded.compare(at, bytes.size(), bytes) != 0) return false;
    at += bytes.size();
    return true;
  };
  for (std::size_t pos = 0; pos < name.size();) {
    const auto b = static_cast<std::uint8_t>(name[pos]);
    const NameChar c = b < kFirstHigh ? NameChar{1, b} : DecodeAt(name, pos);
    if (c.cp437 >= 0 || c.cp437 == kNoUtf8) {
      const char one = DosUpperByte(c.cp437 >= 0 ? static_cast<char>(c.cp437) : name[pos]);
      if (!matches(std::string_view(&one, 1))) return false;
    } else if (!matches(name.substr(pos, c.length))) {
      return false;
    }
    pos += c.length;
  }
  return at == folded.size();
}

}  // namespace platform::dos
