// The C library's other readings of the real-time clock, gettimeofday and time,
// answered through the preloaded shim's own clock_gettime, so that a clock shim
// moves every reading alike. Included once by each shim (each its own library).
#pragma once

#include <sys/time.h>
#include <time.h>

extern "C" int gettimeofday(timeval* tv, void*) {
  timespec ts{};
  const int result = clock_gettime(CLOCK_REALTIME, &ts);
  tv->tv_sec = ts.tv_sec;  // the C library's declaration makes tv non-null
  tv->tv_usec = ts.tv_nsec / 1000;
  return result;
}

extern "C" time_t time(time_t* out) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (out) *out = ts.tv_sec;
  return ts.tv_sec;
}
