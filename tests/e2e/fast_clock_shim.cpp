// A fast clock the e2e tests preload into the door (LD_PRELOAD), so that a timed rule
// of the door's runs its whole length in a fraction of the machine's time. From the
// moment VORLASK_TEST_CLOCK_START names (nanoseconds on the boot-time clock, read by
// the test just before it starts the door) every clock, steady and wall alike, runs
// VORLASK_TEST_CLOCK_RATE times as fast, and every timed wait (sleeps, poll, ppoll,
// select) is that many times shorter: the door still counts a full minute, in a few
// seconds. The test reads the same clock with FastBootTime's rule. Without both
// settings every call passes through unchanged.
#include <dlfcn.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::int64_t kNsPerSecond = 1000000000;

using ClockGettime = int (*)(clockid_t, timespec*);
using Nanosleep = int (*)(const timespec*, timespec*);
using ClockNanosleep = int (*)(clockid_t, int, const timespec*, timespec*);
using Poll = int (*)(pollfd*, nfds_t, int);
using Ppoll = int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*);
using Select = int (*)(int, fd_set*, fd_set*, fd_set*, timeval*);

// The C library's own function of a name.
template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

ClockGettime RealClockGettime() {
  static const auto real = Real<ClockGettime>("clock_gettime");
  return real;
}

// A setting as a whole number; 0 when unset or not a number.
std::int64_t Setting(const char* name) {
  const char* text = std::getenv(name);
  return text ? std::strtoll(text, nullptr, 10) : 0;
}

// How many times as fast the clocks run; 1 without both settings.
std::int64_t Rate() {
  static const std::int64_t rate = Setting("VORLASK_TEST_CLOCK_START") > 0 ? Setting("VORLASK_TEST_CLOCK_RATE") : 0;
  return rate > 1 ? rate : 1;
}

std::int64_t ToNs(const timespec& ts) { return ts.tv_sec * kNsPerSecond + ts.tv_nsec; }
timespec FromNs(std::int64_t ns) { return timespec{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)}; }

// The time every clock has gained on the machine's since the start.
std::int64_t GainNs() {
  static const std::int64_t start = Setting("VORLASK_TEST_CLOCK_START");
  timespec boot{};
  RealClockGettime()(CLOCK_BOOTTIME, &boot);
  const std::int64_t run = ToNs(boot) - start;
  return run > 0 ? run * (Rate() - 1) : 0;
}

// Whether a clock is one the shim runs fast (the process and thread time clocks are not).
bool IsFastClock(clockid_t id) {
  return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE || id == CLOCK_MONOTONIC ||
         id == CLOCK_MONOTONIC_COARSE || id == CLOCK_MONOTONIC_RAW || id == CLOCK_BOOTTIME;
}

// A wait of the door's clock as the machine's, never shortened to nothing.
std::int64_t MachineNs(std::int64_t ns) { return ns <= 0 ? 0 : (ns + Rate() - 1) / Rate(); }
timespec MachineWait(const timespec& ts) { return FromNs(MachineNs(ToNs(ts))); }

}  // namespace

extern "C" int clock_gettime(clockid_t id, timespec* ts) {
  const int result = RealClockGettime()(id, ts);
  if (result == 0 && Rate() > 1 && IsFastClock(id)) *ts = FromNs(ToNs(*ts) + GainNs());
  return result;
}

#include "clock_shim_calls.h"

extern "C" int nanosleep(const timespec* wanted, timespec* left) {
  static const auto real = Real<Nanosleep>("nanosleep");
  if (!wanted || Rate() == 1) return real(wanted, left);
  const timespec wait = MachineWait(*wanted);
  const int result = real(&wait, left);
  if (result != 0 && left) *left = FromNs(ToNs(*left) * Rate());
  return result;
}

extern "C" int clock_nanosleep(clockid_t id, int flags, const timespec* wanted, timespec* left) {
  static const auto real = Real<ClockNanosleep>("clock_nanosleep");
  if (!wanted || Rate() == 1 || !IsFastClock(id)) return real(id, flags, wanted, left);
  timespec now{};
  clock_gettime(id, &now);
  // An absolute end on the door's clock becomes the wait from now to it.
  const std::int64_t wanted_ns = (flags & TIMER_ABSTIME) ? ToNs(*wanted) - ToNs(now) : ToNs(*wanted);
  const timespec wait = FromNs(MachineNs(wanted_ns));
  const int result = real(CLOCK_MONOTONIC, 0, &wait, left);
  if (result != 0 && left && !(flags & TIMER_ABSTIME)) *left = FromNs(ToNs(*left) * Rate());
  return result;
}

extern "C" int usleep(useconds_t us) {
  const timespec wanted = FromNs(static_cast<std::int64_t>(us) * 1000);
  return nanosleep(&wanted, nullptr);
}

extern "C" unsigned sleep(unsigned seconds) {
  timespec wanted{static_cast<time_t>(seconds), 0}, left{};
  return nanosleep(&wanted, &left) == 0 ? 0 : static_cast<unsigned>(left.tv_sec);
}

extern "C" int poll(pollfd* fds, nfds_t count, int timeout_ms) {
  static const auto real = Real<Poll>("poll");
  if (timeout_ms <= 0 || Rate() == 1) return real(fds, count, timeout_ms);
  return real(fds, count, static_cast<int>((timeout_ms + Rate() - 1) / Rate()));
}

extern "C" int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  static const auto real = Real<Ppoll>("ppoll");
  if (!timeout || Rate() == 1) return real(fds, count, timeout, mask);
  const timespec wait = MachineWait(*timeout);
  return real(fds, count, &wait, mask);
}

extern "C" int select(int count, fd_set* read, fd_set* write, fd_set* error, timeval* timeout) {
  static const auto real = Real<Select>("select");
  if (!timeout || Rate() == 1) return real(count, read, write, error, timeout);
  const std::int64_t wait_us = MachineNs((timeout->tv_sec * 1000000 + timeout->tv_usec) * 1000) / 1000;
  timeval wait{static_cast<time_t>(wait_us / 1000000), static_cast<suseconds_t>(wait_us % 1000000)};
  return real(count, read, write, error, &wait);
}
