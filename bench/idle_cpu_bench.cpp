// CPU used by remote sessions idle at the prompt: the real door with its caller on
// a Unix socket pair, left alone for a minute, as a share of one core. An idle node
// sleeps until its next timed event (the status line's minute, the inactivity
// limit), so the window is a whole minute: it holds one turn of each node's minute.
// Each figure comes headless (console:0) and with the sysop's console on a pty
// (console:1), side by side; one node, then 200 nodes at once.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/idle_door_runner.h"

namespace {

constexpr int kIdleSeconds = 60;

idle_runner::Console ConsoleOf(const benchmark::State& state) {
  return state.range(0) != 0 ? idle_runner::Console::kPty : idle_runner::Console::kNone;
}

void BM_IdleAtPrompt(benchmark::State& state) {
  for (auto _ : state) {
    idle_runner::TempDrive drive;
    idle_runner::Door door;
    if (idle_runner::StartToPrompt(door, drive, -1, ConsoleOf(state)) < 0) {
      state.SkipWithError("no prompt");
      return;
    }
    door.Drain(200);  // start-up is over
    // The system calls of every kind, counted over the same minute: an idle node
    // makes a handful, so the tracer's own cost does not move the CPU figure.
    const std::string out = "/tmp/vorlask-idle-bench-" + std::to_string(getpid()) + ".txt";
    const pid_t tracer = idle_runner::StartTracer(door.pid(), out);
    const double cpu0 = door.CpuSeconds();
    const double t0 = idle_runner::NowSeconds();
    sleep(kIdleSeconds);
    const double cpu = door.CpuSeconds() - cpu0;
    const double wall = idle_runner::NowSeconds() - t0;
    const long calls = idle_runner::StopTracer(tracer, out);
    state.counters["syscalls_per_s"] = calls >= 0 ? static_cast<double>(calls) / wall : -1;
    door.Send("exit\r");
    door.Wait(2000);
    state.counters["idle_cpu_percent"] = 100.0 * cpu / wall;
    state.counters["cpu_ms"] = cpu * 1000.0;
    state.counters["idle_s"] = wall;
  }
}

// Many nodes idle at once, as a busy BBS runs them: their CPU together.
void BM_ManyNodesIdle(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(1));
  for (auto _ : state) {
    idle_runner::TempDrive drive;
    std::vector<std::unique_ptr<idle_runner::Door>> doors;
    for (int i = 0; i < nodes; ++i) {
      doors.push_back(std::make_unique<idle_runner::Door>());
      if (idle_runner::StartToPrompt(*doors.back(), drive, -1, ConsoleOf(state)) < 0) {
        state.SkipWithError("no prompt");
        return;
      }
    }
    sleep(1);  // every start-up is over
    double cpu0 = 0;
    for (auto& d : doors) cpu0 += d->CpuSeconds();
    const double t0 = idle_runner::NowSeconds();
    sleep(kIdleSeconds);
    double cpu = -cpu0;
    for (auto& d : doors) cpu += d->CpuSeconds();
    const double wall = idle_runner::NowSeconds() - t0;
    for (auto& d : doors) d->Send("exit\r");
    for (auto& d : doors) d->Wait(2000);
    state.counters["all_nodes_cpu_percent"] = 100.0 * cpu / wall;
    state.counters["per_node_cpu_percent"] = 100.0 * cpu / wall / nodes;
  }
}

BENCHMARK(BM_IdleAtPrompt)->ArgName("console")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ManyNodesIdle)->ArgNames({"console", "nodes"})->Args({0, 200})->Args({1, 200})
    ->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
