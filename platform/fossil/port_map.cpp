#include "platform/fossil/port_map.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/fossil/serial_line.h"

namespace platform::fossil {

namespace {

constexpr std::string_view kSettingName = "VORLASK_PORTS";

// s without blanks and tabs at either end.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Case-insensitive comparison with a lower-case word.
bool SameWord(std::string_view s, std::string_view lower) {
  // The lengths are compared first because std::equal takes its length from s alone and would
  // otherwise read past the end of lower. The cast is needed because std::tolower is undefined for
  // negative char values.
  return s.size() == lower.size() &&
         std::equal(s.begin(), s.end(), lower.begin(), [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// A whole decimal number without sign or blanks.
bool ParseNumber(std::string_view s, std::uint32_t& value) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Both tests are needed: from_chars reports overflow through ec, but stops without an error at
  // the first non-digit, so "12a" is caught only by end.
  return ec == std::errc() && end == s.data() + s.size();
}

// The message for a bad entry: the setting, the entry and what is wrong with it.
std::string BadEntry(std::string_view entry, std::string_view reason) {
  std::string m(kSettingName);
  m += ": bad entry \"";
  m += entry;
  m += "\": ";
  m += reason;
  return m;
}

// "COMn" (n from 1) into a port number, "*" into nullopt; false when neither.
bool ParsePortName(std::string_view name, std::optional<std::uint32_t>& port) {
  if (name == "*") {
    port.reset();
    return true;
  }
  std::uint32_t n = 0;
  if (name.size() < 4 || !SameWord(name.substr(0, 3), "com") || !ParseNumber(name.substr(3), n)) return false;
  if (n < 1 || n > kMaxComNumber) return false;
  // Ports count from 0 inside the driver, so "COM1" gives 0 and "com12" gives 11.
  port = n - 1;
  return true;
}

constexpr std::uint32_t kMaxTcpPort = 65535;

// tcp:HOST:PORT (the host a name or an address, an IPv6 one in brackets).
bool ParseTcp(std::string_view target, PortChoice& choice, std::string& reason) {
  const std::size_t colon = target.rfind(':');
  std::uint32_t port = 0;
  if (colon == std::string_view::npos || colon == 0 || !ParseNumber(target.substr(colon + 1), port) || port == 0 ||
      port > kMaxTcpPort) {
    reason = "tcp: needs HOST:PORT, such as tcp:127.0.0.1:2300";
    return false;
  }
  choice.kind = ChannelKind::kDescriptor;
  choice.tcp_host = std::string(target.substr(0, colon));
  choice.tcp_port = static_cast<std::uint16_t>(port);
  return true;
}

// The channel word: stdio, fd:N, tcp:HOST:PORT or an absolute device path.
bool ParseChannel(std::string_view word, PortChoice& choice, std::string& reason) {
  std::uint32_t n = 0;
  if (word.size() > 4 && SameWord(word.substr(0, 4), "tcp:")) return ParseTcp(word.substr(4), choice, reason);
  if (SameWord(word, "stdio")) {
    choice.kind = ChannelKind::kStdio;
  } else if (word.size() > 3 && SameWord(word.substr(0, 3), "fd:")) {
    if (!ParseNumber(word.substr(3), n) || n > 0x7FFFFFFF) {
      reason = "fd: needs a descriptor number";
      return false;
    }
    choice.kind = ChannelKind::kDescriptor;
    choice.descriptor = static_cast<int>(n);
  } else if (!word.empty() && word.front() == '/') {
    choice.kind = ChannelKind::kDevice;
    choice.device = std::string(word);
  } else {
    reason = word.empty() ? "no channel (use stdio, fd:N, tcp:HOST:PORT or a device path such as /dev/ttyS0)"
                          : "unknown channel \"" + std::string(word) +
                                "\" (use stdio, fd:N, tcp:HOST:PORT or a device path such as /dev/ttyS0)";
    return false;
  }
  return true;
}

// One option after the channel.
bool ParseOption(std::string_view word, PortChoice& choice, std::string& reason) {
  std::uint32_t rate = 0;
  if (SameWord(word, "telnet") || SameWord(word, "raw")) {
    Protocol p = SameWord(word, "telnet") ? Protocol::kTelnet : Protocol::kRaw;
    // Repeating the same word is accepted; only the opposite one fails.
    if (choice.protocol != Protocol::kAuto && choice.protocol != p) {
      reason = "telnet and raw exclude each other";
      return false;
    }
    choice.protocol = p;
  } else if (SameWord(word, "utf8")) {
    choice.utf8 = true;
  } else if (word.size() > 7 && SameWord(word.substr(0, 7), "locked=")) {
    if (!ParseNumber(word.substr(7), rate) || !IsSerialRate(rate)) {
      reason = "locked= needs a serial rate such as 38400 or 115200";
      return false;
    }
    choice.locked_rate = rate;
  } else {
    reason = "unknown option \"" + std::string(word) + "\" (use telnet, raw, utf8 or locked=RATE)";
    return false;
  }
  return true;
}

// One "NAME=CHANNEL[,OPTION...]" entry into the map.
bool ParseEntry(std::string_view entry, PortMap& map, std::string& error) {
  std::size_t eq = entry.find('=');
  if (eq == std::string_view::npos) {
    error = BadEntry(entry, "expected COMn=CHANNEL or *=CHANNEL");
    return false;
  }
  std::optional<std::uint32_t> port;
  std::string_view name = Trimmed(entry.substr(0, eq));
  if (!ParsePortName(name, port)) {
    error = BadEntry(entry, "the port must be * or COM1 to COM65536");
    return false;
  }
  PortChoice choice;
  std::string reason;
  std::string_view rest = entry.substr(eq + 1);
  bool first = true;
  while (true) {
    std::size_t comma = rest.find(',');
    // Without a further comma, substr(0, npos) takes all that is left. A trailing comma, as in
    // "COM1=stdio,", leaves an empty word, which is refused as an unknown option.
    std::string_view word = Trimmed(rest.substr(0, comma));
    if (!(first ? ParseChannel(word, choice, reason) : ParseOption(word, choice, reason))) {
      error = BadEntry(entry, reason);
      return false;
    }
    first = false;
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  if (choice.locked_rate != 0 && choice.kind != ChannelKind::kDevice) {
    error = BadEntry(entry, "locked= is for serial device paths only");
    return false;
  }
  if (!port) {
    if (map.every_port) {
      error = BadEntry(entry, "* is mapped twice");
      return false;
    }
    map.every_port = choice;
    return true;
  }
  // Duplicates are found by number, not spelling, so "COM1" and "com01" clash.
  for (const auto& [number, unused] : map.ports) {
    if (number == *port) {
      error = BadEntry(entry, std::string(name) + " is mapped twice");
      return false;
    }
  }
  map.ports.emplace_back(*port, std::move(choice));
  return true;
}

}  // namespace

// The pointer refers into this map, so it must not outlive the map or a change to it. Null means
// that the port has no channel.
const PortChoice* PortMap::Find(std::uint32_t port) const {
  for (const auto& [number, choice] : ports)
    if (number == port) return &choice;
  return every_port ? &*every_port : nullptr;
}

// Unlike Find, this does not count the filled-in default, so an empty setting covers no port.
bool PortMap::Covers(std::uint32_t port) const {
  for (const auto& entry : ports)
    if (entry.first == port) return true;
  return every_port && !every_port_is_default;
}

// A filled-in default is dropped, leaving the given port as the only one with a channel; a written
// "*" stays for the others. Any earlier entry for the port is replaced.
PortMap WithHandedOverPort(const PortMap& setting, std::uint32_t port, const PortChoice& channel) {
  PortMap map = setting;
  if (map.every_port_is_default) {
    map.every_port.reset();
    map.every_port_is_default = false;
  }
  std::erase_if(map.ports, [port](const auto& entry) { return entry.first == port; });
  map.ports.emplace_back(port, channel);
  return map;
}

// After a failure, map still holds the entries read before the bad one.
bool ParsePortMap(std::string_view setting, PortMap& map, std::string& error) {
  map = PortMap{};
  while (true) {
    std::size_t semi = setting.find(';');
    std::string_view entry = Trimmed(setting.substr(0, semi));
    // Empty entries are skipped, so doubled or trailing semicolons do no harm.
    if (!entry.empty() && !ParseEntry(entry, map, error)) return false;
    if (semi == std::string_view::npos) break;
    setting = setting.substr(semi + 1);
  }
  // No entry at all: the default, every port on standard input/output.
  if (!map.every_port && map.ports.empty()) {
    map.every_port = PortChoice{};
    map.every_port_is_default = true;
  }
  return true;
}

}  // namespace platform::fossil
