// Fuzzes the key decoder as the local terminal uses it (Alt as an Esc prefix, DEL
// as Backspace, UTF-8 into CP437) on arbitrary terminal bytes, cut and timed by the
// input, with the checks of the key decoder rig: only keys a PC keyboard has, the
// same keys however the bytes are cut, nothing held past its wait, the lone Esc
// rule.
#include <cstddef>
#include <cstdint>

#include "fuzz/key_decoder_rig.h"
#include "platform/console/terminal_keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunKeyDecoder(data, size, platform::console::LocalTerminalKeys());
  return 0;
}
