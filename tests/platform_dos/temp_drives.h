// Temporary drives for the DOS service tests: a fresh directory tree under
// /tmp for each test, mapped as drive C (and D), the host working directory in C's
// root; everything is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos.h"
#include "platform/process_state.h"
#include "testing/temp_drive.h"

namespace dos_testing {

namespace fs = std::filesystem;

class TempDrives : public ::testing::Test {
 protected:
  TempDrives();
  ~TempDrives() override;

  // Maps the drives from a setting (placeholders "$C" and "$D" stand for the two
  // temporary roots), starting in start; asserts that it works.
  void Map(const std::string& setting, const fs::path& start);

  // Creates a file with the given bytes (and its parent directories).
  static void WriteFile(const fs::path& path, const std::string& bytes = "x");
  static std::string ReadFile(const fs::path& path);
  // The host working directory.
  static fs::path HostCwd();

  platform::ScopedProcessState process_state_;  // the drive map and all else the test sets
  vorlask_testing::TempDrive tree_{"vorlask-dos"};  // removed whole at the end
  fs::path base_;    // the temporary tree
  fs::path c_root_;  // base_/c
  fs::path d_root_;  // base_/d
  fs::path outside_; // base_/outside, on no drive

 private:
  fs::path saved_cwd_;
};

}  // namespace dos_testing
