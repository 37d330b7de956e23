// CPU used by a remote session idle at the prompt: the real door with its caller
// on a Unix socket pair, left alone for 10 s, as a share of one core.
#include <benchmark/benchmark.h>

#include "bench/idle_door_runner.h"

namespace {

constexpr int kIdleSeconds = 10;

void BM_IdleAtPrompt(benchmark::State& state) {
  for (auto _ : state) {
    idle_runner::TempDrive drive;
    idle_runner::Door door;
    if (idle_runner::StartToPrompt(door, drive) < 0) {
      state.SkipWithError("no prompt");
      return;
    }
    door.Drain(200);  // start-up is over
    const double cpu0 = door.CpuSeconds();
    const double t0 = idle_runner::NowSeconds();
    sleep(kIdleSeconds);
    const double cpu = door.CpuSeconds() - cpu0;
    const double wall = idle_runner::NowSeconds() - t0;
    door.Send("exit\r");
    door.Wait(2000);
    state.counters["idle_cpu_percent"] = 100.0 * cpu / wall;
    state.counters["cpu_ms"] = cpu * 1000.0;
    state.counters["idle_s"] = wall;
  }
}

BENCHMARK(BM_IdleAtPrompt)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
