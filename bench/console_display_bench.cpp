// A big listing shown by the real door as sysops run it: DIR /S of 20,000 files to
// a caller on a Unix socket pair, headless (console:0) and with the sysop's console
// on a pty (console:1), side by side. Figures: the door's own share of the time from
// the Enter to the next prompt (the interpreter's own run, timed alone, taken off),
// beside libvterm's time to parse the same bytes; the door's system calls of every
// kind per MB the caller received, counted by strace attached to the door; and the
// door's peak resident memory after the listing. door_cpu_per_vterm is the door's
// own processor time over the listing (its children's not counted) against
// libvterm's processor time on the same bytes: the same question asked of processor
// time, which the machine's load moves far less. watcher:1 runs it again with a raw
// watcher on the node's monitor socket that reads every frame.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <vterm.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "bench/idle_door_runner.h"
#include "bench/raw_watcher.h"
#include "bench/vterm_parse.h"

namespace {

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100;  // 20,000 files
constexpr double kMB = 1e6;
const std::string kCommand = "dir \\data /s\r";

// The interpreter's own run of the same listing into a file, as the door starts it.
double InterpreterSeconds(const idle_runner::TempDrive& drive) {
  const std::string vcmd = (idle_runner::BuildDir() / "vcmd").string();
  const double t0 = idle_runner::NowSeconds();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(drive.DoorDir().c_str()) != 0) _exit(127);
    const std::string drives = "VORLASK_DRIVES=C=" + drive.Root().string();
    std::vector<std::string> env = {drives, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* argv[] = {vcmd.c_str(), "/c", "DIR", "\\DATA", "/S", ">", "bench.tmp", nullptr};
    execve(vcmd.c_str(), const_cast<char* const*>(argv), envp.data());
    _exit(127);
  }
  waitpid(pid, nullptr, 0);
  const double seconds = idle_runner::NowSeconds() - t0;
  std::filesystem::remove(drive.DoorDir() / "bench.tmp");
  return seconds;
}

// Sends the command and reads until the next prompt has fully come; the seconds
// from the Enter, and the bytes of the listing.
double RunListing(idle_runner::Door& door, std::string& listing) {
  const std::size_t from = door.output.size();
  const double t0 = idle_runner::NowSeconds();
  door.Send(kCommand);
  if (!door.ReadUntil(idle_runner::kPrompt, 60000, from + kCommand.size())) return -1;
  if (!door.ReadUntil(idle_runner::kClearEol, 5000, door.output.rfind(idle_runner::kPrompt))) return -1;
  const double seconds = idle_runner::NowSeconds() - t0;
  listing = door.output.substr(from);
  return seconds;
}

void BM_DirSubdirectories20000(benchmark::State& state) {
  const auto console = state.range(0) != 0 ? idle_runner::Console::kPty : idle_runner::Console::kNone;
  const bool watched = state.range(1) != 0;
  idle_runner::TempDrive drive;
  idle_runner::MakeDataTree(drive, kFolders, kFilesPerFolder);
  for (auto _ : state) {
    idle_runner::Door door;
    if (idle_runner::StartToPrompt(door, drive, -1, console) < 0) {
      state.SkipWithError("no prompt");
      return;
    }
    bench_support::RawWatcher watcher;
    if (watched && !watcher.Attach(door.monitor_path)) {
      state.SkipWithError("no monitor socket");
      return;
    }
    std::string listing;
    double best = 1e9, door_cpu = 1e9;
    for (int run = 0; run < 3; ++run) {
      const double cpu0 = door.CpuSeconds();
      best = std::min(best, RunListing(door, listing));
      door_cpu = std::min(door_cpu, door.CpuSeconds() - cpu0);
    }
    if (best < 0) {
      state.SkipWithError("no prompt after the listing");
      return;
    }
    double interpreter = 1e9;
    for (int run = 0; run < 3; ++run) interpreter = std::min(interpreter, InterpreterSeconds(drive));
    double vterm = 1e9, vterm_cpu = 1e9;
    for (int run = 0; run < 3; ++run) {
      double cpu = 0;
      vterm = std::min(vterm, bench_support::VtermParse(listing, &cpu));
      vterm_cpu = std::min(vterm_cpu, cpu);
    }
    const std::string out = "/tmp/vorlask-console-bench-" + std::to_string(getpid()) + ".txt";
    const pid_t tracer = idle_runner::StartTracer(door.pid(), out);
    std::string traced;
    RunListing(door, traced);
    const long calls = idle_runner::StopTracer(tracer, out);
    const double mb = static_cast<double>(listing.size()) / kMB;
    const double door_share = std::max(0.0, best - interpreter);
    state.counters["listing_MB"] = mb;
    state.counters["listing_ms"] = best * 1000.0;
    state.counters["door_share_ms"] = door_share * 1000.0;
    state.counters["vterm_ms"] = vterm * 1000.0;
    state.counters["door_per_vterm"] = door_share / vterm;
    state.counters["door_cpu_ms"] = door_cpu * 1000.0;
    state.counters["door_cpu_per_vterm"] = door_cpu / vterm_cpu;
    state.counters["syscalls_per_MB"] = calls >= 0 ? static_cast<double>(calls) / mb : -1;
    state.counters["peak_rss_KiB"] = static_cast<double>(door.StatusKiB("VmHWM"));
    state.counters["watcher_frames"] = static_cast<double>(watcher.frames);
    door.Send("exit\r");
    door.Wait(2000);
  }
}

BENCHMARK(BM_DirSubdirectories20000)
    ->ArgNames({"console", "watcher"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
