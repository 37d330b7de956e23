/*
 * Each helper replaces a piece of process-wide state when built, the interrupt handler or the
 * current directory, and puts the saved one back when destroyed, so helpers of one kind must end
 * in reverse order.
 */
#include "tests/door_terminal/terminal_test_support.h"

#include <gtest/gtest.h>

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
  std::filesystem::current_path(Path());
  std::string error;
  EXPECT_TRUE(platform::dos::InitDrives("C=" + Path().string(), error)) << error;
}

// This body runs before tree_ is destroyed, so the directory is no longer current when it is
// removed.
TempDrive::~TempDrive() { std::filesystem::current_path(previous_cwd_); }

void TempDrive::WriteFile(const std::string& name, const std::string& bytes) const { tree_.Write(name, bytes); }

}  // namespace terminal_test
