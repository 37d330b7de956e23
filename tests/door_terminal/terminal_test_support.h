// Helpers shared by the door terminal's tests: an idle-release handler that lets a
// test act on every 1000th polling pass (advance the clock, type a key), and a
// temporary drive for the text display.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/interrupts.h"
#include "testing/temp_drive.h"

namespace terminal_test {

// Stands in for the host behind interrupt 2Fh while alive: counts the time-slice
// releases (AX=1680h) and runs on_release for each.
class ReleaseWatch {
 public:
  ReleaseWatch();
  ~ReleaseWatch();
  ReleaseWatch(const ReleaseWatch&) = delete;
  ReleaseWatch& operator=(const ReleaseWatch&) = delete;

  int releases = 0;
  std::function<void()> on_release;

 private:
  platform::InterruptHandler previous_;
};

// A temporary directory mapped as drive C: and made current; removed at the end.
class TempDrive {
 public:
  TempDrive();
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  // Writes a file with these exact bytes into the drive's root.
  void WriteFile(const std::string& name, const std::string& bytes) const;
  const std::filesystem::path& Path() const { return tree_.Root(); }

 private:
  vorlask_testing::TempDrive tree_{"vorlask-terminal"};
  std::filesystem::path previous_cwd_;
};

}  // namespace terminal_test
