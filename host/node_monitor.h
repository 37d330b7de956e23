// The node's monitor socket as the door kit reaches it: opened once the node's number
// is known, and told the session's facts that `vorlask --list` shows.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

// Opens the node's monitor socket, when the real program may serve one.
void ServeNodeMonitor(unsigned node);
// The session's facts the monitor's info requests are answered with: the caller's
// name, the minutes left and the seconds since the last key.
void DescribeSessionToMonitor(std::string_view caller, int minutes_left, std::uint32_t idle_seconds);

}  // namespace host
