// The checks the key decoder's fuzz targets share: arbitrary terminal bytes, cut
// and timed by the input, fed to one decoder in chunks and to a second byte by
// byte at the same times. Every key taken is a character or a whole extended key
// whose scan code is one a PC keyboard has; both decoders give the same keys (a
// sequence cut across reads decodes the same); nothing waits longer than the wait;
// after a quiet spell as long as the wait nothing waits at all; and a lone Esc
// after that comes as Esc once its wait has passed, or at once when a byte that
// cannot continue a sequence follows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/key_codes.h"
#include "common/key_decoder.h"

namespace fuzz {

// The extended keys a PC keyboard delivers, as the BIOS lists them.
inline bool PcKeyboardHas(std::uint8_t scan) { return common::IsPcScanCode(scan); }

// Takes every key waiting into keys; aborts on half an extended key or a scan code
// no key has.
inline void TakeAll(common::KeyDecoder& decoder, std::vector<std::uint8_t>& keys) {
  if (decoder.Room() > common::KeyDecoder::kQueueBytes) std::abort();
  std::size_t taken = 0;
  while (decoder.HasKey()) {
    const std::uint8_t key = decoder.TakeKey();
    keys.push_back(key);
    ++taken;
    if (key == 0) {
      if (!decoder.HasKey()) std::abort();  // half an extended key
      const std::uint8_t scan = decoder.TakeKey();
      keys.push_back(scan);
      ++taken;
      if (!PcKeyboardHas(scan)) std::abort();
    }
  }
  if (taken > common::KeyDecoder::kQueueBytes) std::abort();  // more than the queue holds
}

// Aborts unless what waits has waited no longer than the wait.
inline void CheckWait(const common::KeyDecoder& decoder, std::uint64_t now) {
  const int wait = decoder.MsUntilDue(now);
  if (wait > static_cast<int>(common::KeyDecoder::kEscapeWaitMs)) std::abort();
  if (wait == 0) std::abort();  // Tick has just run: nothing may be due
  if ((wait < 0) == decoder.Pending()) std::abort();
}

// Runs the input through decoders made with options; the keys of the chunked one.
inline std::vector<std::uint8_t> RunKeyDecoder(const std::uint8_t* data, std::size_t size,
                                               const common::KeyDecoderOptions& options) {
  common::KeyDecoder chunked(options);
  common::KeyDecoder single(options);
  std::vector<std::uint8_t> keys, single_keys;
  std::uint64_t now = 0;
  std::size_t i = 0;
  while (i < size) {
    // Each chunk: a length byte (low 4 bits: bytes, high 4: milliseconds passed x 16).
    const std::uint8_t control = data[i++];
    const std::size_t length = control & 0x0F;
    now += (control >> 4) * 16u;
    const std::size_t take = length < size - i ? length : size - i;
    chunked.Feed(data + i, take, now);
    for (std::size_t k = 0; k < take; ++k) single.Feed(data + i + k, 1, now);
    i += take;
    chunked.Tick(now);
    single.Tick(now);
    CheckWait(chunked, now);
    TakeAll(chunked, keys);
    TakeAll(single, single_keys);
  }
  // A quiet spell as long as the wait lets every unfinished sequence end.
  now += common::KeyDecoder::kEscapeWaitMs;
  chunked.Tick(now);
  single.Tick(now);
  TakeAll(chunked, keys);
  TakeAll(single, single_keys);
  if (chunked.Pending() || chunked.MsUntilDue(now) != -1) std::abort();
  if (keys != single_keys) std::abort();  // cut differently, decoded differently

  // The lone Esc rule: alone, it comes after its wait and not before; with a byte
  // that cannot continue a sequence, at once.
  const std::uint8_t esc = 0x1B, ctrl_a = 0x01;  // Ctrl-A continues no sequence on either side
  chunked.Feed(&esc, 1, now);
  if (chunked.HasKey() || !chunked.Pending()) std::abort();
  chunked.Tick(now + common::KeyDecoder::kEscapeWaitMs - 1);
  if (chunked.HasKey()) std::abort();
  chunked.Tick(now + common::KeyDecoder::kEscapeWaitMs);
  if (chunked.TakeKey() != esc || chunked.HasKey() || chunked.Pending()) std::abort();
  const std::uint8_t esc_ctrl_a[] = {esc, ctrl_a};
  now += 2 * common::KeyDecoder::kEscapeWaitMs;
  chunked.Feed(esc_ctrl_a, 2, now);
  if (chunked.TakeKey() != esc || chunked.TakeKey() != ctrl_a || chunked.Pending()) std::abort();
  return keys;
}

}  // namespace fuzz
