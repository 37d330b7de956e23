// A wall clock the e2e tests can step: preloaded into the door (LD_PRELOAD), it adds
// the number of seconds written in the file VORLASK_TEST_WALL_OFFSET names to every
// reading of the real-time clock (clock_gettime, gettimeofday, time), read anew at
// each call so a test steps the clock by rewriting the file. The steady clocks pass
// unchanged, as a time server's step or a summer-time change leaves them.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using ClockGettime = int (*)(clockid_t, timespec*);

// The C library's own clock_gettime.
ClockGettime RealClockGettime() {
  static const auto real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  return real;
}

// The offset in seconds the file holds now; 0 without a file or a number in it.
long OffsetSeconds() {
  const char* path = std::getenv("VORLASK_TEST_WALL_OFFSET");
  if (!path) return 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

// Whether a clock is one of the real-time (wall) clocks.
bool IsWallClock(clockid_t id) { return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE; }

}  // namespace

extern "C" int clock_gettime(clockid_t id, timespec* ts) {
  const int result = RealClockGettime()(id, ts);
  if (result == 0 && IsWallClock(id)) ts->tv_sec += OffsetSeconds();
  return result;
}

#include "clock_shim_calls.h"
