// The local key decoder on arbitrary terminal bytes, cut and timed by the input:
// every key taken is a character or a whole extended key, and nothing overflows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/console/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::console::KeyDecoder decoder("xterm");
  std::uint64_t now = 0;
  std::size_t i = 0;
  bool expect_scan_code = false;
  while (i < size) {
    // Each chunk: a length byte (low 4 bits: bytes, high 4: milliseconds passed x 16).
    const std::uint8_t control = data[i++];
    const std::size_t length = control & 0x0F;
    now += (control >> 4) * 16u;
    const std::size_t take = length < size - i ? length : size - i;
    decoder.Feed(data + i, take, now);
    i += take;
    decoder.Tick(now);
    while (decoder.HasKey()) {
      const std::uint8_t key = decoder.TakeKey();
      if (expect_scan_code) {
        expect_scan_code = false;
      } else if (key == 0) {
        if (!decoder.HasKey()) std::abort();  // half an extended key
        expect_scan_code = true;
      }
    }
  }
  return 0;
}
