// The monitor's side: `vorlask --monitor` draws a node's local screen in the current
// terminal with the console's renderer and sends the keys typed there as the node's
// local keyboard; `vorlask --list` asks every node's socket in the default folder
// who is on. Both run before the platform starts and touch nothing of the node's;
// both send the key beside the socket first, as the node asks of every reader.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::monitor {

// Detaches (Ctrl-]) with exit code 0 and the session going on; the node's end also
// ends it with 0, after the line that says so. A socket that cannot be reached, or a
// node that refuses, ends it with 1 and the reason on standard error.
inline constexpr std::uint8_t kDetachKey = 0x1D;    // Ctrl-]
inline constexpr std::uint8_t kTakeOverKey = 0x14;  // Ctrl-T, while only watching
// target: a socket path, or a node number for its socket in the default folder.
int RunMonitor(std::string_view target);

// The running nodes this user may see, one line each; exit code 0.
int RunList();

}  // namespace platform::monitor
