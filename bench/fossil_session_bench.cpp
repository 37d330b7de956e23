// The real door's start and size with its caller on a Unix socket pair: the time
// from the fork to the first prompt's last byte at the caller, and the door's
// peak resident memory over a session that runs VER and a DIR listing.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/idle_door_runner.h"

namespace {

constexpr int kStarts = 20;

void BM_ExecToPrompt(benchmark::State& state) {
  for (auto _ : state) {
    idle_runner::TempDrive drive;
    std::vector<double> ms;
    for (int i = 0; i < kStarts; ++i) {
      idle_runner::Door door;
      const double s = idle_runner::StartToPrompt(door, drive);
      if (s < 0) {
        state.SkipWithError("no prompt");
        return;
      }
      ms.push_back(s * 1000.0);
      door.Send("exit\r");
      door.Wait(2000);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["prompt_p50_ms"] = ms[ms.size() / 2];
    state.counters["prompt_max_ms"] = ms.back();
  }
}

void BM_PeakMemory(benchmark::State& state) {
  for (auto _ : state) {
    idle_runner::TempDrive drive;
    idle_runner::Door door;
    if (idle_runner::StartToPrompt(door, drive) < 0) {
      state.SkipWithError("no prompt");
      return;
    }
    for (const char* line : {"ver\r", "dir\r"}) {
      const std::size_t from = door.output.size();
      door.Send(line);
      if (!door.ReadUntil(idle_runner::kPrompt, 5000, from)) {
        state.SkipWithError("no prompt after a command");
        return;
      }
    }
    state.counters["peak_rss_KiB"] = static_cast<double>(door.StatusKiB("VmHWM"));
    state.counters["rss_KiB"] = static_cast<double>(door.StatusKiB("VmRSS"));
    door.Send("exit\r");
    door.Wait(2000);
  }
}

BENCHMARK(BM_ExecToPrompt)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
