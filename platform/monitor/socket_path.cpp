/*
 * Picks the path of a node's UNIX socket, checks the folder around it and opens the listening or
 * the connecting end. ChooseSocket only computes; when its result names a folder, that folder has
 * to pass PrepareSocketFolder before ListenAt binds in it, since ListenAt makes no folder itself.
 * ListenAt probes a socket file already at the path through ConnectTo. Failures come back as text
 * in error, except from ConnectTo, which leaves errno.
 */
#include "platform/monitor/socket_path.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::monitor {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kSocketMode = 0600;
constexpr mode_t kOthersBits = 0077;
constexpr int kListenBacklog = 8;

// A socket address for path; false when the path does not fit.
bool AddressFor(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The path must leave room for a closing zero: with the 108 bytes of sun_path on Linux, 107
  // characters fit and 108 do not.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

std::string Octal(mode_t mode) {
  // The mask drops the file type bits: 040755 prints as 0755.
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Whether some process listens at path (a connection is taken at once).
bool SomeoneListens(const std::string& path) {
  const int fd = ConnectTo(path);
  // Only a refused connection or a missing file proves nobody is there; any other failure, such as
  // EACCES, counts as a listener, so ListenAt does not remove the file.
  if (fd < 0) return errno != ECONNREFUSED && errno != ENOENT;
  close(fd);
  return true;
}

}  // namespace

std::string DefaultSocketFolder(std::string_view xdg_runtime_dir, uid_t uid) {
  // A relative value is passed over, which for user 1000 gives /tmp/vorlask-1000.
  if (!xdg_runtime_dir.empty() && xdg_runtime_dir.front() == '/') return std::string(xdg_runtime_dir) + "/vorlask";
  return "/tmp/vorlask-" + std::to_string(uid);
}

std::string NodeSocketPath(const std::string& folder, unsigned node) {
  return folder + "/node" + std::to_string(node) + ".sock";
}

SocketChoice ChooseSocket(std::string_view setting, std::string_view xdg_runtime_dir, uid_t uid, unsigned node) {
  SocketChoice choice;
  if (setting == "off") {
    choice.off = true;
  } else if (!setting.empty()) {
    choice.path = std::string(setting);
  } else {
    choice.folder = DefaultSocketFolder(xdg_runtime_dir, uid);
    choice.path = NodeSocketPath(choice.folder, node);
  }
  return choice;
}

bool PrepareSocketFolder(const std::string& folder, uid_t uid, std::string& error) {
  if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
  // test below even when it points at a proper folder.
  if (lstat(folder.c_str(), &st) != 0) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = folder + ": not a folder";
    return false;
  }
  if (st.st_uid != uid) {
    error =
        folder + ": owned by user " + std::to_string(st.st_uid) + ", not by this user (" + std::to_string(uid) + ")";
    return false;
  }
  if ((st.st_mode & kOthersBits) != 0) {
    error = folder + ": open to others (mode " + Octal(st.st_mode) + "); it must be 0700";
    return false;
  }
  return true;
}

int ListenAt(const std::string& path, std::string& error) {
  sockaddr_un address;
  if (!AddressFor(path, address)) {
    error = path + ": too long for a socket path";
    return -1;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = path + ": exists and is not a socket";
      return -1;
    }
    if (SomeoneListens(path)) {
      error = path + ": another running node serves this socket";
      return -1;
    }
    unlink(path.c_str());  // a killed node's socket
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  // Made 0600 from the start: the umask covers the moment between bind and chmod.
  const mode_t saved = umask(0777 & ~kSocketMode);
  const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bind_errno = errno;
  umask(saved);
  if (bound != 0 || chmod(path.c_str(), kSocketMode) != 0 || listen(fd, kListenBacklog) != 0) {
    error = path + ": " + std::strerror(bound != 0 ? bind_errno : errno);
    // The file is removed only when this bind made it; after a failed bind the path may belong to
    // another process.
    if (bound == 0) unlink(path.c_str());
    close(fd);
    return -1;
  }
  return fd;
}

int ConnectTo(const std::string& path) {
  sockaddr_un address;
  if (!AddressFor(path, address)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // close may change errno, and SomeoneListens decides by the one connect left.
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace platform::monitor
