/*
 * Gives the time of day from the system's real-time clock or from a manual millisecond counter.
 * The system path converts to local time once per new second and keeps the result; only the
 * hundredths come from every reading. The manual path is plain arithmetic on its counter.
 */
#include "platform/clock.h"

#include <chrono>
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

std::uint64_t SystemClock::SteadyMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TimeOfDay ManualClock::Now() {
  // Wraps at midnight, so 86,400,000 ms reads as 00:00:00.00; ms_ itself stays unwrapped for
  // SteadyMs.
  std::uint64_t day_ms = ms_ % (86400ull * 1000ull);
  TimeOfDay t;
  t.hour = static_cast<std::uint16_t>(day_ms / 3600000);
  t.minute = static_cast<std::uint16_t>(day_ms / 60000 % 60);
  t.second = static_cast<std::uint16_t>(day_ms / 1000 % 60);
  t.hundredths = static_cast<std::uint16_t>(day_ms / 10 % 100);
  return t;
}

}  // namespace platform
