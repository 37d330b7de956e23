// The caller's channel a BBS hands the door as an inherited handle (DOOR32.SYS's
// line 2), given to the FOSSIL driver as a port's channel. The door kit has no
// FOSSIL function for this, so the call reaches the driver's hand-over here.
#pragma once

#include <cstdint>

#include "platform/fossil_functions.h"

namespace host {

// What the BBS says the handle is, and what became of it: the driver's own words.
using platform::fossil_abi::HandedOverLine;
using platform::fossil_abi::HandOverResult;

// Makes handle the channel of port (0 = COM1) for the driver's next FossilInit on
// it, unless the port map covers that port.
HandOverResult HandOverCallerHandle(std::uint16_t port, int handle, HandedOverLine line);

}  // namespace host
