#include "platform/clock.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

namespace platform {

TimeOfDay SystemClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec != cached_second_) {
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    cached_.hour = static_cast<std::uint16_t>(local.tm_hour);
    cached_.minute = static_cast<std::uint16_t>(local.tm_min);
    cached_.second = static_cast<std::uint16_t>(local.tm_sec);
    cached_second_ = ts.tv_sec;
  }
  TimeOfDay t = cached_;
  t.hundredths = static_cast<std::uint16_t>(ts.tv_nsec / 10000000);
  return t;
}

void SystemClock::Delay(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The boot-time clock runs on through a suspend, so a limit counts the time the
// caller's session really lasted; the monotonic clock serves where it is missing.
std::uint64_t SystemClock::SteadyMs() {
  timespec ts{};
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

std::uint64_t MonotonicNs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

std::int64_t WallSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

namespace {
constexpr std::int64_t kMsPerDay = 86400 * 1000;
}  // namespace

void ManualClock::Set(std::uint16_t hour, std::uint16_t minute, std::uint16_t second) {
  const auto wanted = static_cast<std::int64_t>((hour * 3600ull + minute * 60ull + second) * 1000ull);
  const std::int64_t shown = (static_cast<std::int64_t>(ms_) + wall_offset_ms_) % kMsPerDay;
  wall_offset_ms_ += wanted - (shown < 0 ? shown + kMsPerDay : shown);
}

TimeOfDay ManualClock::Now() {
  std::int64_t signed_day_ms = (static_cast<std::int64_t>(ms_) + wall_offset_ms_) % kMsPerDay;
  if (signed_day_ms < 0) signed_day_ms += kMsPerDay;
  const auto day_ms = static_cast<std::uint64_t>(signed_day_ms);
  TimeOfDay t;
  t.hour = static_cast<std::uint16_t>(day_ms / 3600000);
  t.minute = static_cast<std::uint16_t>(day_ms / 60000 % 60);
  t.second = static_cast<std::uint16_t>(day_ms / 1000 % 60);
  t.hundredths = static_cast<std::uint16_t>(day_ms / 10 % 100);
  return t;
}

}  // namespace platform
