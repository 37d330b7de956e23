// Connecting to a BBS's door socket for a tcp: entry of the port map.
#include "platform/fossil/tcp_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::fossil {

namespace {

constexpr int kConnectWaitMs = 5000;

// One address tried with a bounded wait; the blocking socket or -1 with errno set.
int ConnectOne(const addrinfo& address) {
  const int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
  if (fd < 0) return -1;
  if (connect(fd, address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  pollfd wait{fd, POLLOUT, 0};
  int result = 0;
  socklen_t length = sizeof result;
  const int ready = poll(&wait, 1, kConnectWaitMs);
  if (ready <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) != 0 || result != 0) {
    close(fd);
    errno = ready == 0 ? ETIMEDOUT : (result != 0 ? result : errno);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Connects one entry's choice in place; false with the reason.
bool ConnectChoice(PortChoice& choice, std::string& reason) {
  if (choice.tcp_port == 0) return true;
  const int fd = ConnectTcp(choice.tcp_host, choice.tcp_port, reason);
  if (fd < 0) return false;
  choice.descriptor = fd;
  return true;
}

// The entry as the message names it.
std::string EntryName(std::optional<std::uint32_t> port, const PortChoice& choice) {
  return (port ? "COM" + std::to_string(*port + 1) : std::string("*")) + "=tcp:" + choice.tcp_host + ":" +
         std::to_string(choice.tcp_port);
}

}  // namespace

int ConnectTcp(std::string_view host, std::uint16_t port, std::string& reason) {
  std::string name(host);
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int code = getaddrinfo(name.c_str(), service.c_str(), &hints, &found); code != 0) {
    reason = "cannot find " + name + ": " + gai_strerror(code);
    return -1;
  }
  int fd = -1;
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) fd = ConnectOne(*a);
  if (fd < 0) reason = "cannot connect to " + name + " port " + service + ": " + std::strerror(errno);
  freeaddrinfo(found);
  return fd;
}

bool ConnectTcpEntries(PortMap& map, std::string& error) {
  std::string reason;
  if (map.every_port && !ConnectChoice(*map.every_port, reason)) {
    error = "VORLASK_PORTS: " + EntryName(std::nullopt, *map.every_port) + ": " + reason;
    return false;
  }
  for (auto& [number, choice] : map.ports) {
    if (!ConnectChoice(choice, reason)) {
      error = "VORLASK_PORTS: " + EntryName(number, choice) + ": " + reason;
      return false;
    }
  }
  return true;
}

}  // namespace platform::fossil
