// Fuzzes the pipe-code writer on the real 80 x 25 model, with ANSI on or off and
// either session: the local model stays in bounds, the recorded colours stay in
// their ranges, and the caller never gets more than a colour sequence per code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/text.h"
#include "door/session/door_session.h"
#include "door/terminal/pipe_codes.h"
#include "fuzz/writer_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::WriterRig machine;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  machine.Fresh((flags & 0x01) != 0);
  door::session.AnsiEnabled = (flags & 0x02) != 0;
  door::session.CurrentBackground = static_cast<std::uint8_t>((flags >> 2) & 0x07);
  const common::Text text(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const bool write_line = (flags & 0x20) != 0;
  if (write_line) {
    door::WritePipedLine(text);
  } else {
    door::WritePiped(text);
  }
  machine.Check();
  const door::DoorSession& s = door::session;
  if (s.CurrentForeground > 15 || s.CurrentBackground > 7) std::abort();
  // The longest output per text character: a colour sequence of 10 bytes per code.
  if (machine.caller.sent > 10 * text.Length() + 2) std::abort();
  if (s.LocalMode && machine.caller.sent != 0) std::abort();
  return 0;
}
