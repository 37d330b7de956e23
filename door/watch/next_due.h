// When the door next has something to do without a key, for the idle release: the
// door hands the moment down as a value before each release, and an idle node
// sleeps until then instead of waking every second.
#pragma once

#include <cstdint>

namespace door {

// Whole seconds from the clock's current second to the first one in which a pass
// of GetKey or UpdateStatusLine acts without a key: the inactivity limit, or, with
// the status line on, a new count of minutes left (the time limit's test goes with
// it) or a redraw asked for. 0 when one is due already, when the door holds a key,
// or while a timed wait of the door's own runs.
std::int32_t SecondsUntilDue();
// Hands the idle release the start of the steady clock's second SecondsUntilDue
// names, just before the time slice is given back (the key wait's hook).
void HandDownNextDue();

}  // namespace door
