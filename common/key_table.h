// The key table: what the key sequences of common terminals stand for, kept as
// data. A complete sequence (as the sequence grammar cuts it) is looked up here and
// comes out as the PC key the local keyboard gives for the same key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/key_codes.h"

namespace common {

// The PC key a complete sequence (Esc included) stands for: the cursor, editing
// and function keys of xterm (normal and application mode), PuTTY, the Linux
// console and ANSI-BBS terminals, with xterm's modifier parameter; no key for a
// sequence it does not know, and for a cursor position report.
PcKey KeyForSequence(const std::uint8_t* bytes, std::size_t length);

// The PC key for Alt and a character, which terminals send as Esc and the
// character; no key where the PC keyboard has none.
PcKey AltKeyFor(std::uint8_t character);

// The PC key of a byte typed outside any sequence: the byte itself, except NUL
// (Ctrl-@, an extended key on the PC) and, when delete_is_backspace, DEL (8).
PcKey KeyForByte(std::uint8_t byte, bool delete_is_backspace);

}  // namespace common
