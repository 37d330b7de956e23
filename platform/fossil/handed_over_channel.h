// A caller's channel the BBS hands the door as an inherited descriptor and names in
// its drop file (DOOR32.SYS): it becomes a port's channel unless the port map
// (VORLASK_PORTS) says where that port's caller is.
#pragma once

#include <cstdint>

namespace platform::fossil {

// What the BBS says the descriptor is.
enum class HandedOverLine {
  kSerial,  // a serial line: bytes pass as sent, the carrier is its DCD
  kTelnet,  // the caller's telnet connection
};

enum class HandOverResult {
  kTaken,        // the port's channel is the descriptor now
  kSettingWins,  // the port map names the port; the descriptor is not used
  kNotOpen,      // the descriptor is not open (or negative): the port stays as it was
  kNoChannel,    // the descriptor is open but no channel (a regular file, a folder):
                 // the port stays as it was and nothing touches the file
};

// Makes descriptor the channel of port (0 = COM1) for the FOSSIL driver's next
// function 04h on it, unless the port map covers that port.
HandOverResult HandOverChannel(std::uint32_t port, int descriptor, HandedOverLine line);

}  // namespace platform::fossil
