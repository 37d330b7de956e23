// The FOSSIL port map (the VORLASK_PORTS setting): which channel and which options
// each COM port uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::fossil {

enum class ChannelKind {
  kStdio,       // read standard input, write standard output
  kDescriptor,  // an inherited descriptor: socket, pipe or pty
  kDevice,      // a serial device path the driver opens itself
};

enum class Protocol {
  kAuto,    // sockets: telnet unless the peer is local; everything else raw
  kRaw,     // bytes pass exactly as sent
  kTelnet,  // IAC escaped out, commands stripped in
};

struct PortChoice {
  ChannelKind kind = ChannelKind::kStdio;
  int descriptor = -1;            // kDescriptor
  std::string device;             // kDevice
  Protocol protocol = Protocol::kAuto;
  bool utf8 = false;              // the caller's terminal speaks UTF-8, not CP437
  std::uint32_t locked_rate = 0;  // kDevice: keep this rate whatever function 00h asks; 0 none
  // tcp:HOST:PORT, a BBS's door socket the door connects to: a kDescriptor choice
  // whose descriptor is the connected socket once the driver is installed.
  std::string tcp_host;
  std::uint16_t tcp_port = 0;  // 0: not a tcp: entry
};

struct PortMap {
  std::optional<PortChoice> every_port;                      // the "*" entry
  std::vector<std::pair<std::uint32_t, PortChoice>> ports;   // port number (0 = COM1) and channel
  bool every_port_is_default = false;  // the setting named no port: every_port is standard I/O by default

  // The channel of a port: its own entry, else the "*" entry, else none.
  const PortChoice* Find(std::uint32_t port) const;
  // Whether the setting itself says where the port's caller is: an entry of its
  // own, or a "*" entry the sysop wrote (the default for an empty setting is not one).
  bool Covers(std::uint32_t port) const;
};

// The highest COM number a port map can name: FOSSIL ports are DX values 0-FFFFh.
constexpr std::uint32_t kMaxComNumber = 0x10000;

// The map with a channel the BBS handed over for one port (a drop file names it):
// the setting's entries stay, the port gets the channel, and an empty setting's
// default gives way to it, so standard I/O is no longer the caller's. Meant for a
// port the setting does not cover.
PortMap WithHandedOverPort(const PortMap& setting, std::uint32_t port, const PortChoice& channel);

// Reads a VORLASK_PORTS setting; empty means every port on standard input/output.
// False with a message naming the setting and the entry for a bad entry.
bool ParsePortMap(std::string_view setting, PortMap& map, std::string& error);

}  // namespace platform::fossil
