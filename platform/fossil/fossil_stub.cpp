// Placeholder until the FOSSIL driver lands: no port is released.
#include "platform/fossil/child_channels.h"

namespace platform::fossil {
std::vector<ChildChannel> ReleasedChannels() { return {}; }
}  // namespace platform::fossil
