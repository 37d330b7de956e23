// Opening host entries beneath a drive's root with openat2.
#include "platform/dos/beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::dos {

namespace {

// Every step beneath the start, no symlink at all (the walk above follows the
// links it accepts itself), no /proc magic link.
constexpr std::uint64_t kBeneathOnly = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
// openat2 may ask for a retry when a rename raced the walk.
constexpr int kRetries = 8;

// One openat2 call relative to dirfd; -1 with errno on failure.
int Openat2(int dirfd, const char* path, int flags, unsigned mode, std::uint64_t resolve) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = resolve;
  long fd = -1;
  for (int i = 0; i < kRetries; ++i) {
    fd = syscall(SYS_openat2, dirfd, path, &how, sizeof how);
    if (fd >= 0 || (errno != EINTR && errno != EAGAIN)) break;
  }
  return static_cast<int>(fd);
}

// The names joined into one relative path ("." for none).
std::string RelativePath(const std::vector<std::string>& names) {
  if (names.empty()) return ".";
  std::string path;
  for (const std::string& n : names) {
    if (!path.empty()) path += '/';
    path += n;
  }
  return path;
}

}  // namespace

HostFd::~HostFd() {
  if (fd_ >= 0) close(fd_);
}

HostFd& HostFd::operator=(HostFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool BeneathResolutionOffered() {
  static const bool offered = [] {
    const int fd = Openat2(AT_FDCWD, "/", O_PATH | O_DIRECTORY, 0, RESOLVE_NO_MAGICLINKS);
    if (fd < 0) return errno != ENOSYS && errno != EPERM;  // EPERM: a filter that forbids it
    close(fd);
    return true;
  }();
  return offered;
}

HostFd OpenBeneath(const std::string& root, const std::vector<std::string>& names, int flags, unsigned mode) {
  const HostFd start(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return OpenBeneathRoot(start, names, flags, mode);
}

HostFd OpenBeneathRoot(const HostFd& start, const std::vector<std::string>& names, int flags, unsigned mode) {
  if (!start) return HostFd();
  for (const std::string& n : names) {
    // A name that is no single plain component never reaches the kernel.
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos) {
      errno = ENOENT;
      return HostFd();
    }
  }
  return HostFd(Openat2(start.Get(), RelativePath(names).c_str(), flags, mode, kBeneathOnly));
}

namespace {

// Reads an open directory's entries, "." and ".." left out, handing each name and
// type to take; false when it cannot be read. listable as for ListNames.
template <typename Take>
bool ReadEntries(const HostFd& dir, bool listable, Take take) {
  HostFd own;
  if (listable) {
    if (lseek(dir.Get(), 0, SEEK_SET) != 0) return false;
  } else {
    own = HostFd(openat(dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!own) return false;
  }
  const HostFd& readable = listable ? dir : own;
  // The entries straight from the kernel: a directory stream would ask about the
  // descriptor three more times before its first read.
  alignas(dirent64) char entries[32768];
  while (true) {
    const ssize_t n = getdents64(readable.Get(), entries, sizeof entries);
    if (n <= 0) break;  // the end, or an error: the names so far, as a stream gives them
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(entries + at);
      at += e->d_reclen;
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      take(e->d_name, e->d_type);
    }
  }
  return true;
}

}  // namespace

bool ListNames(const HostFd& dir, std::vector<std::string>& names, bool listable) {
  return ReadEntries(dir, listable, [&names](const char* name, unsigned char) { names.emplace_back(name); });
}

bool ListNamesAndTypes(const HostFd& dir, std::vector<std::string>& names, std::vector<unsigned char>& types,
                       bool listable) {
  return ReadEntries(dir, listable, [&](const char* name, unsigned char type) {
    names.emplace_back(name);
    types.push_back(type);
  });
}

}  // namespace platform::dos
