// The local key decoder on arbitrary terminal bytes, cut and timed by the input:
// every key taken is a character or a whole extended key whose scan code is one a
// PC keyboard has, the key queue never holds more than its cap, no sequence waits
// longer than the lone-Esc timeout, and once the input has been quiet that long
// nothing is held back any more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/console/key_decoder.h"

namespace {

using platform::console::KeyDecoder;

// The highest scan code a PC keyboard delivers (Alt with the keypad's Enter).
constexpr std::uint8_t kLastScanCode = 0xA6;

// Takes every key waiting; aborts on half an extended key or a scan code no key has.
void TakeAll(KeyDecoder& decoder) {
  if (decoder.Room() > KeyDecoder::kQueueBytes) std::abort();
  std::size_t taken = 0;
  while (decoder.HasKey()) {
    const std::uint8_t key = decoder.TakeKey();
    ++taken;
    if (key == 0) {
      if (!decoder.HasKey()) std::abort();  // half an extended key
      const std::uint8_t scan = decoder.TakeKey();
      ++taken;
      if (scan == 0 || scan > kLastScanCode) std::abort();
    }
  }
  if (taken > KeyDecoder::kQueueBytes) std::abort();  // more than the queue holds
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder("xterm");
  std::uint64_t now = 0;
  std::size_t i = 0;
  while (i < size) {
    // Each chunk: a length byte (low 4 bits: bytes, high 4: milliseconds passed x 16).
    const std::uint8_t control = data[i++];
    const std::size_t length = control & 0x0F;
    now += (control >> 4) * 16u;
    const std::size_t take = length < size - i ? length : size - i;
    decoder.Feed(data + i, take, now);
    i += take;
    decoder.Tick(now);
    const int wait = decoder.MsUntilForced(now);
    if (wait > static_cast<int>(KeyDecoder::kLoneEscapeMs)) std::abort();
    TakeAll(decoder);
  }
  // A quiet spell as long as the timeout lets every unfinished sequence count.
  now += KeyDecoder::kLoneEscapeMs;
  decoder.Tick(now);
  TakeAll(decoder);
  if (decoder.MsUntilForced(now) != -1) std::abort();
  return 0;
}
