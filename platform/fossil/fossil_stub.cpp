// Placeholder until the FOSSIL driver lands: no port is released.
#include "platform/fossil/child_channels.h"

namespace platform::fossil {
std::vector<ChildChannel> ReleasedChannels() { return {}; }
}  // namespace platform::fossil

#include "platform/fossil/fossil_driver.h"
namespace platform::fossil {
bool InstallDriver(std::string_view, std::string&) { return true; }
void InstallHostServices() {}
void ShutdownDriver() {}
}  // namespace platform::fossil
