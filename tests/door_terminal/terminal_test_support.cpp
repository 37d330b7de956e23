#include "tests/door_terminal/terminal_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "platform/dos/dos.h"

namespace terminal_test {

namespace {
constexpr std::uint16_t kHostRelease = 0x1680;
}

ReleaseWatch::ReleaseWatch() {
  previous_ = platform::SetInterruptHandler(platform::kMultiplexInterrupt, [this](platform::Registers& r) {
    if (r.ax != kHostRelease) return;
    ++releases;
    if (on_release) on_release();
  });
}

ReleaseWatch::~ReleaseWatch() { platform::SetInterruptHandler(platform::kMultiplexInterrupt, previous_); }

TempDrive::TempDrive() {
  previous_cwd_ = std::filesystem::current_path();
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("vorlask-terminal-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
  std::filesystem::current_path(path_);
  std::string error;
  EXPECT_TRUE(platform::dos::InitDrives("C=" + path_.string(), error)) << error;
}

TempDrive::~TempDrive() {
  std::filesystem::current_path(previous_cwd_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDrive::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

}  // namespace terminal_test
