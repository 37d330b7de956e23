#include "platform/fossil/descriptors.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/process_state.h"

namespace platform::fossil {

namespace {

// A silent peer is given up about two minutes after the last traffic: 60 s idle, then 6 probes 10
// s apart.
constexpr int kKeepaliveIdleSeconds = 60;
constexpr int kKeepaliveIntervalSeconds = 10;
constexpr int kKeepaliveProbes = 6;

// Sets one integer socket option; failures (a Unix socket has no TCP options) are fine.
void SetIntOption(int fd, int level, int name, int value) { setsockopt(fd, level, name, &value, sizeof value); }

}  // namespace

int OpenDevice(const std::string& path, std::string& reason) {
  // Non-blocking mode also keeps the open itself from waiting for carrier on a serial line, and
  // close-on-exec keeps the descriptor out of launched programs.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) reason = ErrorText(errno);
  return fd;
}

void CloseDevice(int fd) {
  if (fd >= 0) close(fd);
}

int DescriptorFlags(int fd) { return fcntl(fd, F_GETFL); }

namespace {

// The open descriptors as the kernel lists them in /proc/self/fd (a few calls
// instead of one a number), leaving out the listing's own; false without /proc.
bool ListOpenDescriptors(std::bitset<kNotedDescriptors>& open) {
  DIR* listing = opendir("/proc/self/fd");
  if (listing == nullptr) return false;
  const int own = dirfd(listing);
  while (const dirent* e = readdir(listing)) {
    char* end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    // Skips "." and "..", which are not numbers, and the listing's own descriptor, which is closed
    // again below.
    if (end == e->d_name || *end != '\0' || fd == own) continue;
    if (fd >= 0 && static_cast<std::size_t>(fd) < kNotedDescriptors) open[static_cast<std::size_t>(fd)] = true;
  }
  closedir(listing);
  return true;
}

}  // namespace

void NoteInheritedDescriptors() {
  ProcessState& s = State();
  // The listing only sets bits, so those of an earlier note must be cleared first.
  s.inherited_descriptors.reset();
  if (!ListOpenDescriptors(s.inherited_descriptors)) {
    for (int fd = 0; fd < static_cast<int>(kNotedDescriptors); ++fd) {
      s.inherited_descriptors[static_cast<std::size_t>(fd)] = DescriptorFlags(fd) >= 0;
    }
  }
  s.inherited_noted = true;
}

bool Inherited(int fd) {
  // The note alone is not enough: a descriptor noted at the start may have been closed since.
  if (fd < 0 || DescriptorFlags(fd) < 0) return false;
  const ProcessState& s = State();
  if (!s.inherited_noted) return true;
  return static_cast<std::size_t>(fd) < kNotedDescriptors && s.inherited_descriptors[static_cast<std::size_t>(fd)];
}

void SetDescriptorFlags(int fd, int flags) {
  // Negative flags mean the earlier read failed. They stay negative through NonBlocking and
  // Blocking, so a failed read is never written back as a mode.
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
}

int NonBlocking(int flags) { return flags | O_NONBLOCK; }

int Blocking(int flags) { return flags & ~O_NONBLOCK; }

// The access mode is a field of values, not separate bits, so it is masked out and compared whole.
bool OpenForReadAndWrite(int flags) { return (flags & O_ACCMODE) == O_RDWR; }

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool IsChannelKind(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  return S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode);
}

bool PeerIsLocal(int fd) {
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return false;
  switch (peer.ss_family) {
    case AF_UNIX:
      return true;
    case AF_INET: {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
      // The address is in network order; after conversion its top byte is the first number, so all
      // of 127.x.x.x counts as local.
      return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    case AF_INET6: {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
      if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) return true;
      return IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127;
    }
    default:
      return false;
  }
}

void ConfigureSocket(int fd, int send_timeout_ms) {
  SetIntOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  SetIntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, kKeepaliveIdleSeconds);
  SetIntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, kKeepaliveIntervalSeconds);
  SetIntOption(fd, IPPROTO_TCP, TCP_KEEPCNT, kKeepaliveProbes);
  SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
  // The driver bounds its own waits; the timeout also holds for a launched program
  // that is handed the socket in blocking mode.
  timeval tv{};
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us. Zero would
  // mean no timeout at all.
  tv.tv_sec = send_timeout_ms / 1000;
  tv.tv_usec = (send_timeout_ms % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Acts on the connection, so it ends even while other descriptors for the same socket remain open,
// which a close would not do.
void ShutdownSocket(int fd) { shutdown(fd, SHUT_RDWR); }

FileId IdOfDescriptor(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

FileId IdOfPath(const std::string& path) {
  struct stat st {};
  // Follows symbolic links, so a link and the device it points to have the same identity.
  if (stat(path.c_str(), &st) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string ErrorText(int error_number) { return std::strerror(error_number); }

}  // namespace platform::fossil
