// The node's monitor socket as the door kit reaches it, through the platform's server.
#include "host/node_monitor.h"

#include "platform/monitor/monitor_server.h"

namespace host {

// The server opens the node's socket (only in the real program).
void ServeNodeMonitor(unsigned node) { platform::monitor::ServeNode(node); }

// The server answers info requests with these facts from now on.
void DescribeSessionToMonitor(std::string_view caller, int minutes_left, std::uint32_t idle_seconds) {
  platform::monitor::DescribeSession(caller, minutes_left, idle_seconds);
}

}  // namespace host
