// The facts DIR shows about a drive: free bytes, serial number, label.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/machine.h"

namespace platform::dos {

namespace {

constexpr const char* kLabelVariable = "VORLASK_LABEL_";
constexpr std::size_t kLabelLength = 11;

// A drive's current directory opened beneath its root (flags as for open): most
// often the open that checks it is the one handed back.
HostFd CurrentDirectoryDescriptor(char drive, int flags) {
  Location at;
  HostFd opened;
  if (CurrentLocation(drive, at, &opened, flags) != kOk) {
    errno = ENOENT;
    return HostFd();
  }
  return opened ? std::move(opened) : OpenLocation(at, flags);
}

}  // namespace

std::uint64_t FreeBytes(char drive) {
  struct statvfs vfs {};
  const HostFd dir = CurrentDirectoryDescriptor(drive, O_PATH);
  if (!dir || fstatvfs(dir.Get(), &vfs) != 0) return 0;
  return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

std::uint32_t VolumeSerial(char drive) {
  const std::string root = DriveRoot(drive);
  struct statvfs vfs {};
  if (root.empty() || statvfs(root.c_str(), &vfs) != 0) return 0;
  auto id = static_cast<std::uint64_t>(vfs.f_fsid);
  if (id == 0) {  // some file systems give no id: fall back on the device number
    struct stat st {};
    if (stat(root.c_str(), &st) == 0) id = static_cast<std::uint64_t>(st.st_dev);
  }
  return static_cast<std::uint32_t>(id ^ (id >> 32));
}

Text VolumeLabel(char drive) {
  if (!DriveMapped(drive)) return {};
  const char upper = static_cast<char>(common::UpperChar(static_cast<std::uint8_t>(drive)));
  const std::optional<std::string> value = FindEnv(std::string(kLabelVariable) + upper);
  if (!value) return {};
  return Text(UpperName(std::string_view(*value).substr(0, kLabelLength)));
}

}  // namespace platform::dos
