// Fuzzes the local ANSI interpreter with arbitrary caller-side bytes on the real
// 80 x 25 model: nothing is written outside the 4000 bytes, the cursor stays in
// the window, the parameter text stays within 255. The first byte picks the
// session (local or remote) and the length of the texts the input is cut into, so
// sequences split across texts are exercised too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/text.h"
#include "door/session/door_session.h"
#include "door/terminal/ansi_interpreter.h"
#include "fuzz/writer_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::WriterRig machine;
  if (size == 0) return 0;
  machine.Fresh((data[0] & 0x80) != 0);
  const std::size_t chunk = (data[0] & 0x7F) % common::Text::kMaxLength + 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!rest.empty()) {
    const std::string_view piece = rest.substr(0, chunk);
    door::AnsiFeed(common::Text(piece));
    machine.Check();
    rest.remove_prefix(piece.size());
  }
  if (door::session.LocalMode && machine.caller.sent != 0) std::abort();  // no report in a local session
  return 0;
}
