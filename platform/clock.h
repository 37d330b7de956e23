// The local clock and the millisecond delay, replaceable in tests so that no
// test waits in real time. The wall clock tells the time of day only; every
// duration is measured on the steady clock, which no step of the wall clock and no
// change of the zone's offset moves.
#pragma once

#include <cstdint>

namespace platform {

struct TimeOfDay {
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local time of day (the DOS get-time service).
  virtual TimeOfDay Now() = 0;
  // Waits the given number of milliseconds.
  virtual void Delay(std::uint32_t ms) = 0;
  // Milliseconds on a steady clock that never steps and counts a suspended
  // machine's time too, for every duration.
  virtual std::uint64_t SteadyMs() = 0;
};

// The machine's monotonic clock in nanoseconds, for the waits on host processes and
// descriptors, which run in real time whatever clock a test puts in the machine.
std::uint64_t MonotonicNs();
// The wall clock in whole seconds since 1970, for the dates of the door's log.
std::int64_t WallSeconds();

// The real clock: local time of day, real waits, and the boot-time clock as the
// steady one (the monotonic clock where there is none).
class SystemClock final : public Clock {
 public:
  TimeOfDay Now() override;
  void Delay(std::uint32_t ms) override;
  std::uint64_t SteadyMs() override;

 private:
  // The key-wait loop asks the time on every pass: the local time of one second is
  // worked out once (a zone's offsets change on whole seconds).
  std::int64_t cached_second_ = -1;
  TimeOfDay cached_{};
};

// A clock that moves only when told to; Delay advances it instead of waiting.
// Time passing moves both clocks; setting the time of day steps the wall clock
// alone, as a sysop or a time server does, and the steady clock goes on.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::uint32_t seconds_since_midnight = 12 * 3600) : ms_(seconds_since_midnight * 1000ull) {}
  TimeOfDay Now() override;
  void Delay(std::uint32_t ms) override { ms_ += ms; delayed_ms_ += ms; }
  std::uint64_t SteadyMs() override { return ms_; }

  // Steps the wall clock to this time of day; the steady clock does not move.
  void Set(std::uint16_t hour, std::uint16_t minute, std::uint16_t second);
  // Steps the wall clock by a number of seconds, back when negative.
  void StepSeconds(std::int64_t s) { wall_offset_ms_ += s * 1000; }
  void AdvanceSeconds(std::uint32_t s) { ms_ += s * 1000ull; }
  void AdvanceMs(std::uint64_t ms) { ms_ += ms; }
  std::uint64_t DelayedMs() const { return delayed_ms_; }

 private:
  std::uint64_t ms_;
  std::int64_t wall_offset_ms_ = 0;  // the wall clock's lead over the steady one
  std::uint64_t delayed_ms_ = 0;
};

}  // namespace platform
