// A caller's channel the door connects to itself: a BBS's door socket named in the
// port map as tcp:HOST:PORT, reached over TCP before the door kit opens the port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fossil/port_map.h"

namespace platform::fossil {

// Connects to host (a name or an address, an IPv6 one in brackets) and port within
// a few seconds: the connected socket (blocking, close-on-exec), or -1 with the
// reason.
int ConnectTcp(std::string_view host, std::uint16_t port, std::string& reason);

// Connects every tcp: entry of the map, each becoming an entry on the connected
// descriptor. False with a message naming the setting and the entry when one
// cannot be reached.
bool ConnectTcpEntries(PortMap& map, std::string& error);

}  // namespace platform::fossil
