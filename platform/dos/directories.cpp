// Making, removing and renaming directories, deleting files, and the host path
// of a DOS path; each act goes through the descriptor of the directory that holds
// the name, opened beneath the drive's root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"

namespace platform::dos {

namespace {

constexpr mode_t kNewDirectoryMode = 0777;  // narrowed by the umask
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Whether host_path is, or holds, the current directory of some drive.
bool HoldsACurrentDirectory(const std::string& host_path) {
  char target[PATH_MAX];
  if (!CanonicalPath(host_path, target)) return false;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const Drive* d = DriveOf(letter);
    char current[PATH_MAX];
    if (d != nullptr && CanonicalPath(HostPath(d->root, d->dir), current) && IsInsideRoot(current, target)) {
      return true;
    }
  }
  return false;
}

// The name a new entry gets: the typed name in lower case; kPathNotFound when no
// entry may have that name.
std::uint16_t NewName(const Target& t, std::string& host_path) {
  if (t.wild || !CreatableName(t.name)) return kPathNotFound;
  host_path = JoinHost(HostPathOf(t.dir), LowerName(t.name));
  return kOk;
}

}  // namespace

std::uint16_t ResolvePath(const Text& path, std::string& host_path, bool for_create) {
  Target t;
  if (std::uint16_t e = LocateTarget(path, t)) return e;
  if (t.broken_link) return for_create ? kAccessDenied : kFileNotFound;
  if (t.exists) {
    host_path = t.host_path;
    return kOk;
  }
  if (!for_create) return t.wild ? kPathNotFound : kFileNotFound;
  return NewName(t, host_path);
}

std::uint16_t MakeDirectory(const Text& path) {
  Target t;
  if (std::uint16_t e = LocateTarget(path, t)) return e;
  if (t.exists) return kAccessDenied;
  std::string host_path;
  if (std::uint16_t e = NewName(t, host_path)) return e;
  const HostFd parent = OpenLocation(t.dir);
  if (!parent) return kPathNotFound;
  return mkdirat(parent.Get(), LowerName(t.name).c_str(), kNewDirectoryMode) == 0 ? std::uint16_t{kOk}
                                                                                 : DosErrorFromErrno(errno);
}

std::uint16_t RemoveDirectory(const Text& path) {
  Target t;
  if (std::uint16_t e = LocateTarget(path, t)) return e;
  if (!t.exists || t.wild || t.broken_link) return kPathNotFound;
  if (t.self && AtRoot(t.dir)) return kAccessDenied;
  // The entry to remove: the last name in its directory, or for "." and the like
  // the directory's own entry in its parent.
  Location holder = t.dir;
  std::string name = t.name;
  if (t.self) {
    name = holder.names.back();
    holder.names.pop_back();
    if (Realise(holder) != kOk) return kPathNotFound;
  }
  const HostFd parent = OpenLocation(holder);
  struct stat st {};
  if (!parent || fstatat(parent.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return kPathNotFound;
  if (S_ISLNK(st.st_mode)) return kAccessDenied;  // a link to a directory is not one
  if (!S_ISDIR(st.st_mode)) return kPathNotFound;
  if (HoldsACurrentDirectory(JoinHost(HostPath(DriveRoot(holder.drive), holder.real), name))) {
    return kCurrentDirectory;
  }
  // Removing through the parent's descriptor never follows the last name.
  if (unlinkat(parent.Get(), name.c_str(), AT_REMOVEDIR) == 0) return kOk;
  return errno == ENOENT ? kPathNotFound : kAccessDenied;
}

std::uint16_t DeleteFile(const Text& path) {
  Target t;
  if (std::uint16_t e = LocateTarget(path, t)) return e;
  if (t.self) return kAccessDenied;
  if (!t.exists || t.wild || t.broken_link) return kFileNotFound;
  const HostFd entry = OpenReal(t.dir.drive, t.real, O_PATH);
  const HostFd parent = t.dir_fd ? std::move(t.dir_fd) : OpenLocation(t.dir);
  struct stat st {};
  if (!entry || !parent || fstat(entry.Get(), &st) != 0) return kFileNotFound;
  // Read-only means no write permission bit at all, whoever runs the door.
  if (S_ISDIR(st.st_mode) || (st.st_mode & kWriteBits) == 0) return kAccessDenied;
  return unlinkat(parent.Get(), t.name.c_str(), 0) == 0 ? std::uint16_t{kOk} : DosErrorFromErrno(errno);
}

std::uint16_t RenameFile(const Text& from, const Text& to) {
  Target source, dest;
  if (std::uint16_t e = LocateTarget(from, source)) return e;
  if (source.self) return kAccessDenied;
  if (!source.exists || source.wild || source.broken_link) return kFileNotFound;
  if (std::uint16_t e = LocateTarget(to, dest)) return e;
  if (dest.dir.drive != source.dir.drive) return kNotSameDevice;
  if (dest.self || dest.broken_link) return kAccessDenied;
  const bool same_entry = dest.exists && dest.host_path == source.host_path;
  if (dest.exists && !same_entry) return kFileExists;
  std::string new_path;
  if (std::uint16_t e = NewName(dest, new_path)) return e;
  if (new_path == source.host_path) return kOk;
  const std::string root = DriveRoot(source.dir.drive);
  if (HoldsACurrentDirectory(JoinHost(HostPath(root, source.dir.real), source.name))) return kCurrentDirectory;
  const HostFd from_dir = OpenLocation(source.dir);
  const HostFd to_dir = OpenLocation(dest.dir);
  if (!from_dir || !to_dir) return kPathNotFound;
  return renameat(from_dir.Get(), source.name.c_str(), to_dir.Get(), LowerName(dest.name).c_str()) == 0
             ? std::uint16_t{kOk}
             : DosErrorFromErrno(errno);
}

}  // namespace platform::dos
