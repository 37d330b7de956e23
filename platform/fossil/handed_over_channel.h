// A caller's channel the BBS hands the door as an inherited descriptor and names in
// its drop file (DOOR32.SYS): it becomes a port's channel unless the port map
// (VORLASK_PORTS) says where that port's caller is.
#pragma once

#include <cstdint>

#include "platform/fossil_functions.h"

namespace platform::fossil {

using fossil_abi::HandedOverLine;
using fossil_abi::HandOverResult;

// Makes descriptor the channel of port (0 = COM1) for the FOSSIL driver's next
// function 04h on it, unless the port map covers that port.
HandOverResult HandOverChannel(std::uint32_t port, int descriptor, HandedOverLine line);

}  // namespace platform::fossil
