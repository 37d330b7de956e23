// The caller's inherited handle handed to the FOSSIL driver as a port's channel.
#include "host/caller_handle.h"

#include "platform/fossil/handed_over_channel.h"

namespace host {

// The driver's hand-over.
HandOverResult HandOverCallerHandle(std::uint16_t port, int handle, HandedOverLine line) {
  return platform::fossil::HandOverChannel(port, handle, line);
}

}  // namespace host
