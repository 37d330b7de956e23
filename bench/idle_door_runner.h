// Running the real vorlask binary for the session benchmarks through the shared
// door runner (testing/door_runner.h): a temporary drive with a DOOR.SYS session,
// the caller on a Unix socket pair (descriptor 3 in the door), no local console or
// one on a pty, and the measurements taken from outside the process.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pty.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/door_runner.h"
#include "testing/drop_files.h"
#include "testing/temp_drive.h"

namespace idle_runner {

// Seconds on the steady clock.
inline double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The build directory: the benchmarks lie in its bench/ folder.
inline std::filesystem::path BuildDir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// Pins the calling process to one CPU (see vorlask_testing::PinToCpu).
using vorlask_testing::PinToCpu;

// A temporary drive C: with the door's directory, its configuration and a DOOR.SYS
// for a remote caller on COM1.
class TempDrive : public vorlask_testing::TempDrive {
 public:
  TempDrive() : vorlask_testing::TempDrive("vorlask-idle-bench") {
    Lay({{"DOORS/VORLASK/vorlask.cfg", "Bench BBS\r\nJohn Sysop\r\nDOOR.SYS\r\n38400\r\n"},
         {"DOORS/VORLASK/DOOR.SYS",
          vorlask_testing::JoinLines(
              vorlask_testing::DoorSysLines(vorlask_testing::DoorSysCaller("Jane Caller", 60), 20))}});
  }

  std::filesystem::path DoorDir() const { return Root() / "DOORS" / "VORLASK"; }
  static void Write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
};

// Where the sysop's screen is: nowhere (a headless node), or an 80 x 25 pty that a
// thread of this process reads and throws away, as a terminal emulator would take
// the bytes.
enum class Console { kNone, kPty };

// The reading end of a console pty, drained by a thread of its own.
class ConsoleDrain {
 public:
  ~ConsoleDrain() { Stop(); }
  // Opens the pty; the slave's path for VORLASK_CONSOLE, empty on failure.
  std::string Open() {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) return {};
    const char* name = ttyname(slave);
    std::string path = name ? name : "";
    close(slave);  // the door opens it by name
    running_ = true;
    thread_ = std::thread([this] {
      char buf[65536];
      while (running_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) bytes += static_cast<std::size_t>(n);
        if (n <= 0) usleep(1000);  // no slave open yet, or it has gone
      }
    });
    return path;
  }
  void Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  std::atomic<std::size_t> bytes{0};

 private:
  int master_ = -1;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

// A tree to list under C:\DATA: folders D000, D001, ... each holding one-byte files
// F0000.TXT, F0001.TXT, ...
inline void MakeDataTree(const vorlask_testing::TempDrive& drive, int folders, int files_per_folder) {
  for (int d = 0; d < folders; ++d) {
    char folder[16];
    std::snprintf(folder, sizeof folder, "D%03d", d);
    const std::filesystem::path dir = drive.Root() / "DATA" / folder;
    std::filesystem::create_directories(dir);
    for (int f = 0; f < files_per_folder; ++f) {
      char name[16];
      std::snprintf(name, sizeof name, "F%04d.TXT", f);
      std::ofstream(dir / name) << "x";
    }
  }
}

// The door with its caller on a socket pair: the shared door runner, headless, its
// console nowhere or on the drained pty, the caller's bytes collected in output.
class Door {
 public:
  // Starts the door; started_at is when the fork happened.
  bool Start(const TempDrive& drive, const std::string& port_options = ",raw", int cpu = -1,
             Console console = Console::kNone) {
    vorlask_testing::DoorOptions options;
    options.headless = true;
    options.caller = vorlask_testing::Caller::kSocketPair;
    options.port_options = port_options;
    options.cpu = cpu;
    options.binary = (BuildDir() / "vorlask").string();
    options.base_env = {"TERM=xterm", "PATH=/usr/bin:/bin"};
    options.working_directory = drive.DoorDir().string();
    options.env["VORLASK_DRIVES"] = "C=" + drive.Root().string();
    options.env["VORLASK_CONSOLE"] = "none";
    // A socket of its own, so that doors run side by side (200 idle nodes, or two
    // benchmark runs at once) never meet on the default node 1 socket.
    static int doors_started = 0;
    monitor_path = "/tmp/vorlask-bench-" + std::to_string(getpid()) + "-" + std::to_string(++doors_started) + ".sock";
    options.env["VORLASK_MONITOR"] = monitor_path;
    if (console == Console::kPty) {
      const std::string path = drain_.Open();
      if (path.empty()) return false;
      options.env["VORLASK_CONSOLE"] = path;
    }
    if (!runner_.Start(options)) return false;
    started_at = std::chrono::duration<double>(runner_.ForkedAt().time_since_epoch()).count();
    return true;
  }

  // The node's monitor socket, which the door removes at its end.
  std::string monitor_path;

  // Reads what the caller receives until it contains needle (after from), or the
  // time is up; true when it came.
  bool ReadUntil(const std::string& needle, int timeout_ms, std::size_t from = 0) {
    const double end = NowSeconds() + timeout_ms / 1000.0;
    while (output.find(needle, from) == std::string::npos) {
      if (!ReadSome(end)) return false;
    }
    return true;
  }
  // Reads until the output ends with suffix.
  bool ReadUntilEndsWith(const std::string& suffix, int timeout_ms) {
    const double end = NowSeconds() + timeout_ms / 1000.0;
    while (output.size() < suffix.size() || output.compare(output.size() - suffix.size(), suffix.size(), suffix) != 0) {
      if (!ReadSome(end)) return false;
    }
    return true;
  }
  // Takes what arrives within ms.
  void Drain(int ms) {
    const double end = NowSeconds() + ms / 1000.0;
    while (ReadSome(end)) {
    }
  }

  void Send(const std::string& bytes) { runner_.CallerType(bytes); }

  // CPU seconds the door has used (the scheduler's nanosecond count, finer than
  // the clock ticks of /proc/<pid>/stat).
  double CpuSeconds() const {
    std::ifstream f("/proc/" + std::to_string(pid()) + "/schedstat");
    double ns = 0;
    f >> ns;
    return ns / 1e9;
  }
  // A line of /proc/<pid>/status in kB (VmHWM: peak resident memory).
  long StatusKiB(const std::string& key) const {
    std::ifstream f("/proc/" + std::to_string(pid()) + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
  }
  // Waits for the door to end: its exit code, or -1 after timeout_ms.
  int Wait(int timeout_ms) { return runner_.Reap(vorlask_testing::DoorRunner::Duration(timeout_ms)); }
  int pid() const { return runner_.pid(); }

  std::string output;
  double started_at = 0;
  ConsoleDrain drain_;  // the console pty, when there is one

 private:
  bool ReadSome(double end) {
    const double left = end - NowSeconds();
    if (left <= 0) return false;
    return runner_.ReceiveCaller(output, static_cast<int>(left * 1000) + 1);
  }

  vorlask_testing::DoorRunner runner_;
};

// strace counting one process's system calls, attached before the returned pid goes.
inline pid_t StartTracer(int pid, const std::string& out) {
  pid_t tracer = fork();
  if (tracer == 0) {
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    const std::string target = std::to_string(pid);
    execlp("strace", "strace", "-c", "-o", out.c_str(), "-p", target.c_str(), nullptr);
    _exit(127);
  }
  // Attached once the door's status names a tracer.
  for (int i = 0; i < 3000; ++i) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind("TracerPid:", 0) == 0 && std::stoi(line.substr(10)) != 0) return tracer;
    usleep(1000);
  }
  return tracer;
}

inline long StopTracer(pid_t tracer, const std::string& out) {
  kill(tracer, SIGINT);
  waitpid(tracer, nullptr, 0);
  std::ifstream f(out);
  std::string line;
  // An empty table (the door made no call at all) is no table: strace writes
  // nothing then, but its file is there.
  long total = f.is_open() ? 0 : -1;
  // VORLASK_BENCH_SYSCALLS=1 prints strace's table, to see which calls they are.
  const bool show = std::getenv("VORLASK_BENCH_SYSCALLS") != nullptr;
  while (std::getline(f, line)) {
    if (show) std::fprintf(stderr, "%s\n", line.c_str());
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    // strace's total line; with no call at all it has no count column.
    if (!w.empty() && w.back() == "total") total = w.size() >= 4 ? std::stol(w[3]) : 0;
  }
  std::remove(out.c_str());
  return total;
}

// The prompt the door shows in the drive's door directory, and the line editor's
// clear-to-end that follows it: the prompt's last byte.
inline const std::string kPrompt = "C:\\DOORS\\VORLASK>";
inline const std::string kClearEol = "\x1b[K";

// Starts the door and waits until the first prompt has fully arrived; the seconds
// from the fork to its last byte, or a negative number when it did not come.
inline double StartToPrompt(Door& door, const TempDrive& drive, int cpu = -1, Console console = Console::kNone) {
  if (!door.Start(drive, ",raw", cpu, console)) return -1;
  if (!door.ReadUntil(kPrompt, 3000)) return -1;
  if (!door.ReadUntil(kClearEol, 3000, door.output.rfind(kPrompt))) return -1;
  return NowSeconds() - door.started_at;
}

}  // namespace idle_runner
