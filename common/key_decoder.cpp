#include "common/key_decoder.h"

#include "common/key_table.h"

namespace common {

namespace {

// Each byte fed gives at most two key bytes (NUL gives 0 and a scan code), and
// what was held before it at most two more (Esc and its one character).
constexpr std::size_t kKeyBytesPerByte = 2;
constexpr std::size_t kKeyBytesOfHeld = 2;
constexpr std::size_t kEscapeAndCharacter = 2;

}  // namespace

KeyDecoder::KeyDecoder(KeyDecoderOptions options)
    : options_(options),
      grammar_({options.escape_is_alt, options.from_unicode != nullptr, options.zero_and_scan_code}) {}

void KeyDecoder::Feed(const std::uint8_t* bytes, std::size_t count, std::uint64_t now_ms) {
  Tick(now_ms);
  for (std::size_t i = 0; i < count; ++i) grammar_.Step(bytes[i], now_ms, *this);
}

void KeyDecoder::Tick(std::uint64_t now_ms) {
  if (Due(now_ms)) grammar_.Expire(*this);
}

int KeyDecoder::MsUntilDue(std::uint64_t now_ms) const {
  if (!grammar_.Pending()) return -1;
  if (Due(now_ms)) return 0;
  return static_cast<int>(grammar_.PendingSince() + kEscapeWaitMs - now_ms);
}

std::size_t KeyDecoder::InputRoom() const {
  const std::size_t room = queue_.Room();
  return room > kKeyBytesOfHeld ? (room - kKeyBytesOfHeld) / kKeyBytesPerByte : 0;
}

// Whether what waits has waited its time (a clock that went back counts as due).
bool KeyDecoder::Due(std::uint64_t now_ms) const {
  return grammar_.Pending() && (now_ms < grammar_.PendingSince() || now_ms - grammar_.PendingSince() >= kEscapeWaitMs);
}

void KeyDecoder::Byte(std::uint8_t byte) { queue_.Push(KeyForByte(byte, options_.delete_is_backspace)); }

// A character beyond ASCII: its byte in the 8-bit set, or nothing where it has none.
void KeyDecoder::Character(char32_t code_point) {
  const int b = options_.from_unicode ? options_.from_unicode(code_point) : -1;
  if (b > 0 && b <= 0xFF) queue_.Push({static_cast<std::uint8_t>(b), 0});
}

// Esc and one character: Alt and it, or (where Esc is no Alt) the two keys as
// typed; longer sequences are looked up.
void KeyDecoder::Sequence(const std::uint8_t* bytes, std::size_t length) {
  if (length != kEscapeAndCharacter) {
    queue_.Push(KeyForSequence(bytes, length));
  } else if (options_.escape_is_alt) {
    queue_.Push(AltKeyFor(bytes[1]));
  } else {
    Escape();
    Byte(bytes[1]);
  }
}

void KeyDecoder::Escape() { queue_.Push({kKeyEscape, 0}); }

// An extended key as a DOS terminal sends it; a byte that is no PC scan code makes
// none, and the pair is dropped.
void KeyDecoder::ZeroAndScanCode(std::uint8_t scan) {
  if (IsPcScanCode(scan)) queue_.Push({kExtendedKey, scan});
}

}  // namespace common
