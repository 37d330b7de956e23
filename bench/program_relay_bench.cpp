// Programs relayed by the real door as sysops run it, headless (console:0) and with
// the sysop's console on a pty (console:1), side by side. EX of `cat` of a 10 MB
// file in the drive: the bytes reach the caller whole, and the door's own
// processor time for the relay against libvterm's on the same bytes. DIR /S of
// 200,000 files (200 folders of 1,000) read through the pipe from the interpreter:
// the time from the Enter to the first listing line, to the next prompt, and the
// door's processor time. System calls of every kind per MB the caller received,
// counted by strace attached to the door.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/idle_door_runner.h"
#include "bench/vterm_parse.h"

namespace {

constexpr double kMB = 1e6;
constexpr std::size_t kCatBytes = 10'000'000;
constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 1000;

// A 10 MB text of 79-character lines in the door's folder.
void MakeBigFile(const idle_runner::TempDrive& drive) {
  std::ofstream f(drive.DoorDir() / "BIG.TXT");
  const std::string line = std::string(77, 'x') + "\r\n";
  for (std::size_t n = 0; n < kCatBytes; n += line.size()) f << line;
}


struct Run {
  double first_line = -1;  // seconds from the Enter to the first line after the command's echo
  double total = -1;       // to the next prompt
  std::string bytes;       // what the caller got between them
};

// Sends the command and reads until the next prompt has fully come.
Run RunCommand(idle_runner::Door& door, const std::string& command, const std::string& first) {
  Run run;
  const std::size_t from = door.output.size();
  const double t0 = idle_runner::NowSeconds();
  door.Send(command);
  if (!door.ReadUntil(first, 60000, from + command.size())) return run;
  run.first_line = idle_runner::NowSeconds() - t0;
  if (!door.ReadUntil(idle_runner::kPrompt, 120000, from + command.size())) return run;
  if (!door.ReadUntil(idle_runner::kClearEol, 5000, door.output.rfind(idle_runner::kPrompt))) return run;
  run.total = idle_runner::NowSeconds() - t0;
  run.bytes = door.output.substr(from);
  door.output.clear();
  return run;
}

// One command relayed: its figures as counters.
void Measure(benchmark::State& state, const idle_runner::TempDrive& drive, const std::string& command,
             const std::string& first) {
  const auto console = state.range(0) != 0 ? idle_runner::Console::kPty : idle_runner::Console::kNone;
  for (auto _ : state) {
    idle_runner::Door door;
    if (idle_runner::StartToPrompt(door, drive, -1, console) < 0) {
      state.SkipWithError("no prompt");
      return;
    }
    Run best;
    double door_cpu = 1e9;
    for (int i = 0; i < 3; ++i) {
      const double cpu0 = door.CpuSeconds();
      Run run = RunCommand(door, command, first);
      if (run.total < 0) {
        state.SkipWithError("no prompt after the command");
        return;
      }
      door_cpu = std::min(door_cpu, door.CpuSeconds() - cpu0);
      if (best.total < 0 || run.total < best.total) best = std::move(run);
    }
    double vterm_cpu = 1e9;
    for (int i = 0; i < 3; ++i) {
      double cpu = 0;
      bench_support::VtermParse(best.bytes, &cpu);
      vterm_cpu = std::min(vterm_cpu, cpu);
    }
    const std::string out = "/tmp/vorlask-relay-bench-" + std::to_string(getpid()) + ".txt";
    const pid_t tracer = idle_runner::StartTracer(door.pid(), out);
    RunCommand(door, command, first);
    const long calls = idle_runner::StopTracer(tracer, out);
    const double mb = static_cast<double>(best.bytes.size()) / kMB;
    state.counters["caller_MB"] = mb;
    state.counters["first_line_ms"] = best.first_line * 1000.0;
    state.counters["total_ms"] = best.total * 1000.0;
    state.counters["door_cpu_ms"] = door_cpu * 1000.0;
    state.counters["door_cpu_per_vterm"] = door_cpu / vterm_cpu;
    state.counters["syscalls_per_MB"] = calls >= 0 ? static_cast<double>(calls) / mb : -1;
    door.Send("exit\r");
    door.Wait(2000);
  }
}

void BM_ExCat10MB(benchmark::State& state) {
  idle_runner::TempDrive drive;
  MakeBigFile(drive);
  Measure(state, drive, "ex cat BIG.TXT\r", "xxxxxxxxxx");
}

void BM_DirSubdirectories200000(benchmark::State& state) {
  idle_runner::TempDrive drive;
  idle_runner::MakeDataTree(drive, kFolders, kFilesPerFolder);
  Measure(state, drive, "dir \\data /s\r", "Volume in drive C");
}

// A program that waits for a key (an interactive shell at its prompt) costs the
// door what an idle prompt does: processor share and system calls a second over
// ten seconds.
void BM_IdleProgram(benchmark::State& state) {
  const auto console = state.range(0) != 0 ? idle_runner::Console::kPty : idle_runner::Console::kNone;
  idle_runner::TempDrive drive;
  constexpr double kSeconds = 10;
  for (auto _ : state) {
    idle_runner::Door door;
    if (idle_runner::StartToPrompt(door, drive, -1, console) < 0) {
      state.SkipWithError("no prompt");
      return;
    }
    door.Send("ex sh\r");
    door.Drain(1000);  // the shell's prompt ("$ ", or "# " as root)
    const std::string out = "/tmp/vorlask-relay-idle-" + std::to_string(getpid()) + ".txt";
    const pid_t tracer = idle_runner::StartTracer(door.pid(), out);
    const double cpu0 = door.CpuSeconds();
    door.Drain(static_cast<int>(kSeconds * 1000));
    const double cpu = door.CpuSeconds() - cpu0;
    const long calls = idle_runner::StopTracer(tracer, out);
    state.counters["cpu_percent"] = 100.0 * cpu / kSeconds;
    state.counters["syscalls_per_s"] = calls >= 0 ? static_cast<double>(calls) / kSeconds : -1;
    door.Send("exit\r");
    door.ReadUntil(idle_runner::kPrompt, 5000);
    door.Send("exit\r");
    door.Wait(2000);
  }
}

BENCHMARK(BM_IdleProgram)->ArgNames({"console"})->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExCat10MB)->ArgNames({"console"})->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DirSubdirectories200000)
    ->ArgNames({"console"})
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
