// Opening host entries beneath a drive's root in one kernel step (openat2): no
// symlink, no ".." and no magic link anywhere on the way, so an entry swapped for a
// link between a check and its use makes the use fail instead of leaving the drive.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform::dos {

// An owned host descriptor, closed when it goes.
class HostFd {
 public:
  HostFd() = default;
  explicit HostFd(int fd) : fd_(fd) {}
  ~HostFd();
  HostFd(HostFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HostFd& operator=(HostFd&& other) noexcept;
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;

  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Hands the descriptor over; this object no longer closes it.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Whether the kernel offers resolution beneath a directory (openat2, Linux 5.6).
bool BeneathResolutionOffered();

// Opens the entry that names (host names, none of them a symlink) lead to below
// root, the root itself when names is empty: flags as for open(2) (close-on-exec
// is added), mode for a new file. An empty descriptor with errno set on failure
// (ELOOP when a name on the way is a symlink, ENOSYS without openat2).
HostFd OpenBeneath(const std::string& root, const std::vector<std::string>& names, int flags,
                   unsigned mode = 0);
// The same from a root already open (an O_PATH descriptor of the directory).
HostFd OpenBeneathRoot(const HostFd& root, const std::vector<std::string>& names, int flags, unsigned mode = 0);

// The entries of an open directory, "." and ".." left out; false when it cannot
// be read. A directory opened for reading (listable) is read again from its start
// through its own descriptor; any other gets a readable descriptor of its own.
bool ListNames(const HostFd& dir, std::vector<std::string>& names, bool listable = false);
// ListNames with each entry's type as the directory read gives it (a DT_ value of
// <dirent.h>, DT_UNKNOWN where the file system does not say), index for index.
bool ListNamesAndTypes(const HostFd& dir, std::vector<std::string>& names, std::vector<unsigned char>& types,
                       bool listable = false);

}  // namespace platform::dos
