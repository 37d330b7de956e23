// The drive map as data: which host directory each drive letter stands for, the
// current drive, and one current directory per drive (kept as host names from the
// drive's root). The process state holds it; dos/drive_map.h works on it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace platform::dos {

class HostFd;

constexpr int kDriveCount = 26;

struct Drive {
  bool mapped = false;
  std::string root;               // canonical host directory
  // The root opened once when mapped, so every open beneath it starts from it
  // without opening the root by its path again; shared by copies of the map.
  std::shared_ptr<const HostFd> root_dir;
  std::vector<std::string> dir;   // current directory: host names below the root
};

struct DriveMap {
  std::array<Drive, kDriveCount> drives;
  char current = 'C';
  bool initialised = false;
};

}  // namespace platform::dos
