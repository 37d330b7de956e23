// Fuzzes the key decoder as the caller's bytes use it on arbitrary bytes, cut and
// timed by the input, with the checks of the key decoder rig (only keys a PC
// keyboard has, the same keys however the bytes are cut, nothing held past its
// wait, the lone Esc rule); and where the input holds no Esc and no NUL, every byte
// passes unchanged and in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/key_decoder_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> keys = fuzz::RunKeyDecoder(data, size, common::kCallerKeys);
  std::vector<std::uint8_t> sent;
  std::size_t i = 0;
  while (i < size) {
    const std::size_t length = data[i++] & 0x0F;
    for (std::size_t k = 0; k < length && i < size; ++k) sent.push_back(data[i++]);
  }
  for (std::uint8_t b : sent) {
    if (b == 0x1B || b == 0x00) return 0;
  }
  if (keys != sent) std::abort();
  return 0;
}
