/*
 * Points the drive map and the host working directory into a private directory tree, and puts the
 * working directory back when the fixture goes.
 */
#include "tests/platform_dos/temp_drives.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dos_testing {

namespace {

// The search resumes after the inserted text, so a replacement that contains the placeholder
// cannot loop; from must not be empty.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
  return s;
}

}  // namespace

TempDrives::TempDrives() : base_(tree_.Root()), saved_cwd_(fs::current_path()) {
  c_root_ = base_ / "c";
  d_root_ = base_ / "d";
  outside_ = base_ / "outside";
  fs::create_directories(c_root_);
  fs::create_directories(d_root_);
  fs::create_directories(outside_);
  Map("C=$C;D=$D", c_root_);
}

// This body runs before the members are destroyed, so the process has left the tree by the time
// tree_ removes it.
TempDrives::~TempDrives() { fs::current_path(saved_cwd_); }

void TempDrives::Map(const std::string& setting, const fs::path& start) {
  fs::current_path(start);
  std::string error;
  // With the roots /t/c and /t/d, "C=$C;D=$D" becomes "C=/t/c;D=/t/d".
  const std::string expanded = Replace(Replace(setting, "$C", c_root_.string()), "$D", d_root_.string());
  ASSERT_TRUE(platform::dos::InitDrives(expanded, error)) << error;
}

void TempDrives::WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string TempDrives::ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path TempDrives::HostCwd() { return fs::current_path(); }

}  // namespace dos_testing
