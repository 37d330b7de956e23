// The node's monitor socket as the door kit reaches it, through the platform's server.
#include "host/node_monitor.h"

#include "platform/monitor/monitor_server.h"

namespace host {

void ServeNodeMonitor(unsigned node) { platform::monitor::ServeNode(node); }

void DescribeSessionToMonitor(std::string_view caller, int minutes_left, std::uint32_t idle_seconds) {
  platform::monitor::DescribeSession(caller, minutes_left, idle_seconds);
}

}  // namespace host
