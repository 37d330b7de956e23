// libvterm as the yardstick of the display benchmarks: how long a caller's terminal
// takes to parse the bytes the door sent onto an 80 x 25 screen.
#pragma once

#include <vterm.h>

#include <time.h>

#include <algorithm>
#include <string>

#include "bench/idle_door_runner.h"

namespace bench_support {

// The processor time the calling thread has used, in seconds: steadier than the
// wall clock on a loaded machine, since time spent waiting for a processor is left out.
inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// libvterm parsing bytes (as PC bytes, not UTF-8) onto an 80 x 25 screen; seconds,
// and the processor seconds of it in cpu_seconds when given.
inline double VtermParse(const std::string& bytes, double* cpu_seconds = nullptr) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  const double t0 = idle_runner::NowSeconds();
  const double cpu0 = ThreadCpuSeconds();
  constexpr std::size_t kChunk = 4096;
  for (std::size_t i = 0; i < bytes.size(); i += kChunk) {
    vterm_input_write(vt, bytes.data() + i, std::min(kChunk, bytes.size() - i));
  }
  const double seconds = idle_runner::NowSeconds() - t0;
  if (cpu_seconds) *cpu_seconds = ThreadCpuSeconds() - cpu0;
  vterm_free(vt);
  return seconds;
}

}  // namespace bench_support
