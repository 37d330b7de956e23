// Running the real vorlask binary for the session benchmarks: a temporary drive
// with a DOOR.SYS session, the caller on a Unix socket pair (descriptor 3 in the
// door), no local console or one on a pty, and the measurements taken from outside
// the process.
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

// Pins the calling process to one CPU (of those it may use, counted from 0), so
// that the door and its caller each keep a CPU of their own and latency figures
// do not measure the scheduler moving them about. False when there are too few.
inline bool PinToCpu(int nth) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  for (int cpu = 0, seen = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    if (seen++ == nth) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      return sched_setaffinity(0, sizeof one, &one) == 0;
    }
  }
  return false;
}

// A temporary drive C: with the door's directory, its configuration and a DOOR.SYS
// for a remote caller on COM1.
class TempDrive : public vorlask_testing::TempDrive {
 public:
  TempDrive() : vorlask_testing::TempDrive("vorlask-idle-bench") {
    Lay({{"DOORS/VORLASK/vorlask.cfg", "Bench BBS\r\nJohn Sysop\r\nDOOR.SYS\r\n38400\r\n"},
         {"DOORS/VORLASK/DOOR.SYS",
          "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nJane Caller\r\nSomewhere\r\n555\r\n555\r\n"
          "secret\r\n10\r\n1\r\n01/01/99\r\n3600\r\n60\r\nGR\r\n"}});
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

// The door with its caller on a socket pair.
class Door {
 public:
  ~Door() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (caller_ >= 0) close(caller_);
  }

  // Starts the door; started_at is when the fork happened.
  bool Start(const TempDrive& drive, const std::string& port_options = ",raw", int cpu = -1,
             Console console = Console::kNone) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return false;
    std::string console_setting = "VORLASK_CONSOLE=none";
    if (console == Console::kPty) {
      const std::string path = drain_.Open();
      if (path.empty()) return false;
      console_setting = "VORLASK_CONSOLE=" + path;
    }
    const std::string binary = (BuildDir() / "vorlask").string();
    const std::string ports = "VORLASK_PORTS=*=fd:3" + port_options;
    const std::string drives = "VORLASK_DRIVES=C=" + drive.Root().string();
    const std::string dir = drive.DoorDir().string();
    started_at = NowSeconds();
    pid_ = fork();
    if (pid_ == 0) {
      if (cpu >= 0) PinToCpu(cpu);
      dup2(fds[1], 3);
      int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
      for (int fd = 4; fd < 64; ++fd) close(fd);
      if (chdir(dir.c_str()) != 0) _exit(127);
      std::vector<std::string> env = {ports, drives, console_setting, "TERM=xterm", "PATH=/usr/bin:/bin"};
      std::vector<char*> envp;
      for (auto& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
      execve(binary.c_str(), argv, envp.data());
      _exit(127);
    }
    close(fds[1]);
    caller_ = fds[0];
    return pid_ > 0;
  }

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

  void Send(const std::string& bytes) {
    if (write(caller_, bytes.data(), bytes.size()) < 0) perror("caller write");
  }

  // CPU seconds the door has used (the scheduler's nanosecond count, finer than
  // the clock ticks of /proc/<pid>/stat).
  double CpuSeconds() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/schedstat");
    double ns = 0;
    f >> ns;
    return ns / 1e9;
  }
  // A line of /proc/<pid>/status in kB (VmHWM: peak resident memory).
  long StatusKiB(const std::string& key) const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
  }
  // Waits for the door to end: its exit code, or -1 after timeout_ms.
  int Wait(int timeout_ms) {
    const double end = NowSeconds() + timeout_ms / 1000.0;
    while (NowSeconds() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(1000);
    }
    return -1;
  }
  int pid() const { return pid_; }

  std::string output;
  double started_at = 0;
  ConsoleDrain drain_;  // the console pty, when there is one

 private:
  bool ReadSome(double end) {
    const double left = end - NowSeconds();
    if (left <= 0) return false;
    pollfd p{caller_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) return false;
    char buf[65536];
    ssize_t n = read(caller_, buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int pid_ = -1;
  int caller_ = -1;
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
  long total = -1;
  // VORLASK_BENCH_SYSCALLS=1 prints strace's table, to see which calls they are.
  const bool show = std::getenv("VORLASK_BENCH_SYSCALLS") != nullptr;
  while (std::getline(f, line)) {
    if (show) std::fprintf(stderr, "%s\n", line.c_str());
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (!w.empty() && w.back() == "total" && w.size() >= 4) total = std::stol(w[3]);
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
