// Echo latency: 1000 single keys typed by a caller on a Unix socket at the
// prompt of the real door (a letter, then Backspace, over and over), each timed
// from the key's write to the end of the door's redraw at the caller. Beside it
// the same 1000 keys through a minimal echo server on the same kind of socket.
// The keys go back to back (the next as soon as the echo is in), and once more
// with a pause of kTypingGapMs before each key, as a typist's keys come: then the
// door waits in its idle release when the key arrives. Each figure headless, with the
// sysop's console on a pty, and headless with a raw watcher attached to the node's
// monitor socket that reads every frame (watcher:1).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/idle_door_runner.h"
#include "bench/raw_watcher.h"

namespace {

constexpr int kKeys = 1000;
constexpr int kTypingGapMs = 3;
// The caller (this process) and the server (the door or the echo server) each on
// a CPU of their own.
constexpr int kCallerCpu = 0;
constexpr int kServerCpu = 1;

// The p-th percentile of the samples (microseconds).
double Percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  std::size_t i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(samples.size() - 1));
  return samples[i] * 1e6;
}

// The door: each key's echo ends with the typed letter, or with the clear-to-end
// of the line redrawn without it.
std::vector<double> DoorEcho(int gap_ms, idle_runner::Console console, bool watched, std::size_t& frames) {
  idle_runner::TempDrive drive;
  idle_runner::Door door;
  std::vector<double> samples;
  if (idle_runner::StartToPrompt(door, drive, kServerCpu, console) < 0) return samples;
  bench_support::RawWatcher watcher;
  if (watched && !watcher.Attach(door.monitor_path)) return samples;
  door.Drain(50);
  for (int i = 0; i < kKeys; ++i) {
    const bool letter = i % 2 == 0;
    if (gap_ms > 0) usleep(static_cast<useconds_t>(gap_ms) * 1000);
    door.output.clear();
    const double t0 = idle_runner::NowSeconds();
    door.Send(letter ? "a" : "\b");
    if (!door.ReadUntilEndsWith(letter ? "a" : idle_runner::kClearEol, 2000)) {
      std::fprintf(stderr, "no echo for key %d; got %zu bytes\n", i, door.output.size());
      break;
    }
    samples.push_back(idle_runner::NowSeconds() - t0);
  }
  frames += watcher.frames;
  door.Send("exit\r");
  door.Wait(2000);
  return samples;
}

// A minimal echo server on a socket pair: read what comes, write it back.
std::vector<double> MinimalEcho(int gap_ms) {
  int fds[2];
  std::vector<double> samples;
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return samples;
  pid_t pid = fork();
  if (pid == 0) {
    idle_runner::PinToCpu(kServerCpu);
    close(fds[0]);
    char buf[256];
    ssize_t n;
    while ((n = read(fds[1], buf, sizeof buf)) > 0)
      if (write(fds[1], buf, static_cast<std::size_t>(n)) != n) break;
    _exit(0);
  }
  close(fds[1]);
  for (int i = 0; i < kKeys; ++i) {
    char c = 'a';
    if (gap_ms > 0) usleep(static_cast<useconds_t>(gap_ms) * 1000);
    const double t0 = idle_runner::NowSeconds();
    if (write(fds[0], &c, 1) != 1 || read(fds[0], &c, 1) != 1) break;
    samples.push_back(idle_runner::NowSeconds() - t0);
  }
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return samples;
}

// console:0 headless, console:1 with the sysop's console on a pty; watcher:1 with a
// raw watcher on the monitor socket.
void BM_EchoLatency(benchmark::State& state) {
  const bool pinned = idle_runner::PinToCpu(kCallerCpu);
  const auto console = state.range(0) != 0 ? idle_runner::Console::kPty : idle_runner::Console::kNone;
  const bool watched = state.range(1) != 0;
  for (auto _ : state) {
    std::size_t frames = 0;
    std::vector<double> door = DoorEcho(0, console, watched, frames);
    std::vector<double> echo = MinimalEcho(0);
    std::vector<double> door_typed = DoorEcho(kTypingGapMs, console, watched, frames);
    std::vector<double> echo_typed = MinimalEcho(kTypingGapMs);
    for (const auto* v : {&door, &echo, &door_typed, &echo_typed}) {
      if (v->size() != kKeys) {
        state.SkipWithError("a key got no echo");
        return;
      }
    }
    state.counters["door_p50_us"] = Percentile(door, 50);
    state.counters["door_p99_us"] = Percentile(door, 99);
    state.counters["echo_p50_us"] = Percentile(echo, 50);
    state.counters["echo_p99_us"] = Percentile(echo, 99);
    state.counters["typed_door_p50_us"] = Percentile(door_typed, 50);
    state.counters["typed_door_p99_us"] = Percentile(door_typed, 99);
    state.counters["typed_echo_p50_us"] = Percentile(echo_typed, 50);
    state.counters["typed_echo_p99_us"] = Percentile(echo_typed, 99);
    state.counters["typed_p99_ratio"] = Percentile(door_typed, 99) / Percentile(echo_typed, 99);
    state.counters["pinned"] = pinned ? 1 : 0;
    state.counters["watcher_frames"] = static_cast<double>(frames);
    state.counters["p99_ratio"] = Percentile(door, 99) / Percentile(echo, 99);
  }
}

BENCHMARK(BM_EchoLatency)
    ->ArgNames({"console", "watcher"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
