// The caller's channel a BBS hands the door as an inherited handle (DOOR32.SYS's
// line 2), given to the FOSSIL driver as a port's channel. The door kit has no
// FOSSIL function for this, so the call reaches the driver's hand-over here.
#pragma once

#include <cstdint>

namespace host {

// What the BBS says the handle is.
enum class HandleLine {
  kSerial,  // a serial line: bytes pass as sent, the carrier is its DCD
  kTelnet,  // the caller's telnet connection
};

// What became of the handle.
enum class HandleResult {
  kTaken,        // the port's channel is the handle now
  kSettingWins,  // the port map names the port; the handle is not used
  kNotOpen,      // the handle is not open (or negative): the port stays as it was
  kNoChannel,    // the handle is open on no channel (a regular file, a folder)
};

// Makes handle the channel of port (0 = COM1) for the driver's next FossilInit on
// it, unless the port map covers that port.
HandleResult HandOverCallerHandle(std::uint16_t port, int handle, HandleLine line);

}  // namespace host
