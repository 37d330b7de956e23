// DIR /S of a big tree straight from the interpreter, read as the door reads it: the
// built vcmd runs "/c DIR \DATA /S" with its standard output on a pipe that this
// program takes as it comes. Trees of 20,000 and 200,000 files (200 folders of 100
// and of 1,000 one-byte files), each made once in a temporary folder and removed at
// the end. Figures, best of three runs: the time from the start to the listing's
// first byte and to its first entry line, the whole listing's wall time (to the
// interpreter's end), the interpreter's peak resident memory (wait4's rusage), and,
// in a run of its own under strace -c, its system calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/idle_door_runner.h"
#include "testing/temp_drive.h"

namespace {

constexpr int kFolders = 200;
constexpr int kRuns = 3;
// The listing's header is five lines; its first entry line ends the sixth.
constexpr int kHeaderLines = 5;
constexpr std::size_t kReadSize = 65536;

// Seconds on the steady clock.
double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The build directory: the benchmarks lie in its bench/ folder.
std::filesystem::path BuildDir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}


// What one run of the interpreter measured.
struct RunFigures {
  double first_byte = -1;  // seconds from the fork
  double first_entry = -1;
  double total = -1;
  long peak_rss_kib = -1;
  std::size_t bytes = 0;
};

// Starts vcmd on the drive, its standard output the write end of out_pipe;
// wrapped in strace -c writing to trace_file when one is named.
pid_t StartVcmd(const vorlask_testing::TempDrive& drive, int out_pipe, const std::string& trace_file) {
  const std::string vcmd = (BuildDir() / "vcmd").string();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, 0);
  dup2(out_pipe, 1);
  dup2(null_fd, 2);
  if (chdir(drive.RootName().c_str()) != 0) _exit(127);
  std::string drives = "VORLASK_DRIVES=C=" + drive.RootName();
  std::string path = "PATH=/usr/bin:/bin";
  char* envp[] = {drives.data(), path.data(), nullptr};
  std::vector<const char*> argv;
  if (!trace_file.empty()) argv = {"strace", "-c", "-o", trace_file.c_str()};
  for (const char* a : {vcmd.c_str(), "/c", "DIR", "\\DATA", "/S"}) argv.push_back(a);
  argv.push_back(nullptr);
  const char* program = trace_file.empty() ? vcmd.c_str() : "/usr/bin/strace";
  execve(program, const_cast<char* const*>(argv.data()), envp);
  _exit(127);
}

// One run: reads the listing as it comes and reaps the interpreter.
RunFigures RunOnce(const vorlask_testing::TempDrive& drive, const std::string& trace_file = "") {
  RunFigures r;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return r;
  const double t0 = NowSeconds();
  const pid_t pid = StartVcmd(drive, fds[1], trace_file);
  close(fds[1]);
  std::vector<char> buffer(kReadSize);
  int lines = 0;
  for (ssize_t n; (n = read(fds[0], buffer.data(), buffer.size())) > 0;) {
    if (r.bytes == 0) r.first_byte = NowSeconds() - t0;
    r.bytes += static_cast<std::size_t>(n);
    if (r.first_entry < 0) {
      lines += static_cast<int>(std::count(buffer.data(), buffer.data() + n, '\n'));
      if (lines > kHeaderLines) r.first_entry = NowSeconds() - t0;
    }
  }
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    r.total = NowSeconds() - t0;
    r.peak_rss_kib = usage.ru_maxrss;
  }
  return r;
}

// strace's total of calls from its -c table; -1 when there is none.
long TracedCalls(const std::string& trace_file) {
  std::ifstream f(trace_file);
  long total = -1;
  for (std::string line; std::getline(f, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (!w.empty() && w.back() == "total") total = w.size() >= 4 ? std::stol(w[3]) : 0;
  }
  std::remove(trace_file.c_str());
  return total;
}

void BM_VcmdDirSubdirectories(benchmark::State& state) {
  const int files_per_folder = static_cast<int>(state.range(0));
  vorlask_testing::TempDrive drive("vorlask-vcmd-dir-bench");
  idle_runner::MakeDataTree(drive, kFolders, files_per_folder);
  RunOnce(drive);  // the tree's metadata in the cache, as a second listing finds it
  RunFigures best;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      const RunFigures r = RunOnce(drive);
      if (r.total < 0 || r.first_entry < 0) {
        state.SkipWithError("the interpreter gave no listing");
        return;
      }
      if (best.total < 0 || r.total < best.total) best.total = r.total;
      if (best.first_entry < 0 || r.first_entry < best.first_entry) best.first_entry = r.first_entry;
      if (best.first_byte < 0 || r.first_byte < best.first_byte) best.first_byte = r.first_byte;
      best.peak_rss_kib = std::max(best.peak_rss_kib, r.peak_rss_kib);
      best.bytes = r.bytes;
    }
  }
  const std::string trace_file = "/tmp/vorlask-vcmd-dir-bench-" + std::to_string(getpid()) + ".txt";
  RunOnce(drive, trace_file);
  state.counters["files"] = kFolders * files_per_folder;
  state.counters["first_byte_ms"] = best.first_byte * 1000;
  state.counters["first_entry_ms"] = best.first_entry * 1000;
  state.counters["total_ms"] = best.total * 1000;
  state.counters["peak_rss_KiB"] = static_cast<double>(best.peak_rss_kib);
  state.counters["listing_MB"] = static_cast<double>(best.bytes) / 1e6;
  state.counters["syscalls"] = static_cast<double>(TracedCalls(trace_file));
}
BENCHMARK(BM_VcmdDirSubdirectories)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
