// A directory held open, in which single DOS names are deleted, opened and
// created by the rules a whole path follows, looked up in the held descriptor
// instead of resolving the directory from the drive's root for every name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"

namespace platform::dos {

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// What one name in a held directory is.
struct HeldEntry {
  Lookup lookup = Lookup::kMissing;
  std::string name;               // host name when found, as typed when not
  bool wild = false;              // the name holds wildcards (never looked up)
  struct stat st {};              // the entry's own status when found
  std::vector<std::string> real;  // what a found entry leads to
};

// Looks name up in dir. kPathNotFound for anything but one plain name: a drive,
// a separator, ".", ".." or a character no path may hold.
std::uint16_t LookUpHeld(const HeldDirectory& dir, const Text& name, HeldEntry& entry) {
  if (!dir.IsOpen()) return kInvalidHandle;
  const std::string_view s = name.View();
  if (s.size() >= 2 && s[1] == ':') return kPathNotFound;
  ParsedPath parsed;
  if (std::uint16_t e = ParseDosPath(name, parsed)) return e;
  if (parsed.absolute || parsed.trailing_separator || parsed.parts.size() != 1) return kPathNotFound;
  const std::string& typed = parsed.parts.front();
  if (typed == "." || typed == "..") return kPathNotFound;
  entry.name = typed;
  entry.wild = HasWildcards(typed);
  if (entry.wild) return kOk;
  Location at;
  at.drive = dir.Drive();
  at.names = dir.Names();
  at.real = dir.Real();
  entry.lookup = LookUpHeldEntry(at, dir.Descriptor(), typed, entry.name, entry.real, entry.st);
  if (entry.lookup == Lookup::kMissing) entry.name = typed;
  return entry.lookup == Lookup::kEscapes ? std::uint16_t{kAccessDenied} : std::uint16_t{kOk};
}

// Opens what a found entry leads to: a plain entry through the held descriptor,
// a link's target by its real names beneath the drive's root, never following a
// link on the way.
HostFd OpenFound(const HeldDirectory& dir, const HeldEntry& entry, int flags) {
  if (S_ISLNK(entry.st.st_mode)) return OpenReal(dir.Drive(), entry.real, flags);
  return OpenBeneathRoot(dir.Descriptor(), {entry.name}, flags);
}

// The checks and emptying an existing file gets before it is written: a regular
// file with a write permission bit.
std::uint16_t EmptyExisting(const HostFd& file) {
  struct stat st {};
  if (fstat(file.Get(), &st) != 0) return DosErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode) || (st.st_mode & kWriteBits) == 0) return kAccessDenied;
  if (ftruncate(file.Get(), 0) != 0) return DosErrorFromErrno(errno);
  return kOk;
}

}  // namespace

std::uint16_t HeldDirectory::OpenCurrent() {
  Close();
  const char drive = CurrentDrive();
  if (!DriveMapped(drive)) return kInvalidDrive;
  Location at;
  HostFd opened;
  if (CurrentLocation(drive, at, &opened, O_RDONLY) != kOk) return DosErrorFromErrno(ENOENT);
  if (!opened) opened = OpenLocation(at, O_RDONLY);
  if (!opened) return DosErrorFromErrno(errno);
  fd_ = std::move(opened);
  drive_ = at.drive;
  names_ = std::move(at.names);
  real_ = std::move(at.real);
  return kOk;
}

std::uint16_t DeleteFileIn(const HeldDirectory& dir, const Text& name) {
  HeldEntry entry;
  if (std::uint16_t e = LookUpHeld(dir, name, entry)) return e;
  if (entry.wild || entry.lookup != Lookup::kFound) return kFileNotFound;
  struct stat st = entry.st;
  // A link is judged by what it leads to, as a whole path's delete judges it.
  if (S_ISLNK(st.st_mode)) {
    const HostFd target = OpenReal(dir.Drive(), entry.real, O_PATH);
    if (!target || fstat(target.Get(), &st) != 0) return kFileNotFound;
  }
  // Read-only means no write permission bit at all, whoever runs the door.
  if (S_ISDIR(st.st_mode) || (st.st_mode & kWriteBits) == 0) return kAccessDenied;
  return unlinkat(dir.Descriptor().Get(), entry.name.c_str(), 0) == 0 ? std::uint16_t{kOk}
                                                                       : DosErrorFromErrno(errno);
}

std::uint16_t File::OpenReadIn(const HeldDirectory& dir, const Text& name) {
  Close();
  HeldEntry entry;
  if (std::uint16_t e = LookUpHeld(dir, name, entry)) return e;
  if (entry.wild || entry.lookup != Lookup::kFound) return kFileNotFound;
  // Without blocking, so that a pipe or device swapped in cannot hang the open;
  // what is open is then checked to be a regular file, on which the flag has no
  // effect (reads of a regular file wait for the disk all the same), so it stays.
  HostFd file = OpenFound(dir, entry, O_RDONLY | O_NONBLOCK);
  if (!file) return DosErrorFromErrno(errno);
  struct stat st {};
  if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return kAccessDenied;
  fd_ = file.Release();
  return kOk;
}

std::uint16_t File::CreateIn(const HeldDirectory& dir, const Text& name, bool read_back) {
  Close();
  HeldEntry entry;
  if (std::uint16_t e = LookUpHeld(dir, name, entry)) return e;
  if (entry.lookup == Lookup::kBrokenLink) return kAccessDenied;
  const int access = read_back ? O_RDWR : O_WRONLY;
  HostFd file;
  if (entry.lookup == Lookup::kMissing) {
    if (entry.wild || !CreatableName(entry.name)) return kPathNotFound;
    const std::string fresh = LowerName(entry.name);
    // A file made by this open is new, regular and empty: nothing to check.
    file = OpenBeneathRoot(dir.Descriptor(), {fresh}, access | O_CREAT | O_EXCL, kNewFileMode);
    if (!file && errno != EEXIST) return DosErrorFromErrno(errno);
    if (!file) {
      // Made by someone else since the lookup: overwritten as an existing file.
      file = OpenBeneathRoot(dir.Descriptor(), {fresh}, access | O_NONBLOCK);
      if (!file) return DosErrorFromErrno(errno);
      if (std::uint16_t e = EmptyExisting(file)) return e;
    }
  } else {
    file = OpenFound(dir, entry, access | O_NONBLOCK);
    if (!file) return DosErrorFromErrno(errno);
    if (std::uint16_t e = EmptyExisting(file)) return e;
  }
  fd_ = file.Release();
  return kOk;
}

}  // namespace platform::dos
