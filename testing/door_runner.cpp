#include "testing/door_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorlask_testing {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kSmallSocketBuffer = 4096;
constexpr int kExecPipeDescriptor = 300;  // above the descriptors the child closes
constexpr int kStagedDescriptors = 310;   // where the test's descriptors wait, above it too
// What the harness keeps of a side's output while a flood runs, at the least.
constexpr std::size_t kFloodChunk = 4096;

// Keeps only the last keep bytes of a buffer once it has grown well beyond them.
void KeepTail(std::string& buffer, std::size_t keep) {
  if (buffer.size() > 4 * keep + (1u << 20)) buffer.erase(0, buffer.size() - keep);
}

// In the child: the test's descriptors set apart above those the set-up closes or
// replaces, each copy closing at the exec.
void StageDescriptors(const std::map<int, int>& descriptors, std::vector<int>& staged) {
  std::size_t i = 0;
  for (const auto& entry : descriptors) staged[i++] = fcntl(entry.second, F_DUPFD_CLOEXEC, kStagedDescriptors);
}

// In the child: the staged descriptors under their numbers in the door.
void PlaceDescriptors(const std::map<int, int>& descriptors, const std::vector<int>& staged) {
  std::size_t i = 0;
  for (const auto& entry : descriptors) dup2(staged[i++], entry.first);
}

}  // namespace

namespace {

// A process as /proc shows it: its state letter, parent and session.
struct ProcessEntry {
  pid_t pid = 0;
  char state = '?';
  pid_t parent = 0;
  pid_t session = 0;
};

// The fields of /proc/PID/stat after the command name, which may hold blanks and
// parentheses itself; false when the process has gone.
bool ReadProcessEntry(pid_t pid, ProcessEntry& entry) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(stat.substr(close + 1));
  pid_t group = 0;
  entry.pid = pid;
  return static_cast<bool>(fields >> entry.state >> entry.parent >> group >> entry.session);
}

// The processes of a session, ended ones not yet reaped included.
std::vector<ProcessEntry> SessionMembers(pid_t session) {
  std::vector<ProcessEntry> members;
  std::error_code ec;
  for (const auto& dir : fs::directory_iterator("/proc", ec)) {
    const std::string name = dir.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    ProcessEntry e;
    if (ReadProcessEntry(static_cast<pid_t>(std::stol(name)), e) && e.session == session) members.push_back(e);
  }
  return members;
}

}  // namespace

std::string BuildDir() {
  const char* d = std::getenv("VORLASK_BUILD_DIR");
  return d ? d : ".";
}

bool PinToCpu(int nth) {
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

DoorRunner::~DoorRunner() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // A headless door shares this process's session: there is no session of its own to end.
  if (pid_ > 0 && !headless_) KillSessionLeftovers();
  if (sysop_master_ >= 0) close(sysop_master_);
  if (caller_fd_ >= 0) close(caller_fd_);
}

bool DoorRunner::Start(const DoorOptions& options) {
  headless_ = options.headless;
  int sysop_slave = -1;
  winsize ws{};
  ws.ws_row = options.sysop_rows;
  ws.ws_col = options.sysop_columns;
  std::string sysop_name;
  if (!headless_) {
    if (openpty(&sysop_master_, &sysop_slave, nullptr, nullptr, &ws) != 0) return false;
    sysop_name = ttyname(sysop_slave) ? ttyname(sysop_slave) : "";
  }

  int caller_child = -1;
  const bool caller_on_socket = options.caller == Caller::kSocketPair || options.caller == Caller::kHandedOverSocket;
  const int caller_descriptor = options.caller == Caller::kHandedOverSocket ? options.caller_descriptor : 3;
  if (caller_on_socket) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return false;
    caller_fd_ = sv[0];
    caller_child = sv[1];
    caller_is_socket_ = true;
    if (options.small_caller_buffers) {
      const int size = kSmallSocketBuffer;
      setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
      setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
  } else if (options.caller == Caller::kPty) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return false;
    // The caller's terminal passes bytes through untouched.
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    caller_fd_ = master;
    caller_child = slave;
  }

  std::vector<std::string> env_strings = options.base_env;
  if (options.caller == Caller::kSocketPair) {
    const std::string port_options =
        !options.port_options.empty() ? options.port_options : (options.telnet ? ",telnet" : ",raw");
    env_strings.push_back("VORLASK_PORTS=*=fd:3" + port_options);
  }
  if (options.caller == Caller::kPty && !headless_ && !options.one_pty) env_strings.push_back("VORLASK_CONSOLE=" + sysop_name);
  // A door serves its monitor socket only where the test asks for one (a path, or a
  // runtime folder of its own), so doors run side by side never meet on node 1's.
  if (!options.env.contains("VORLASK_MONITOR") && !options.env.contains("XDG_RUNTIME_DIR")) {
    env_strings.push_back("VORLASK_MONITOR=off");
  }
  for (const auto& [k, v] : options.env) env_strings.push_back(k + "=" + v);

  const std::string binary = options.binary.empty() ? BuildDir() + "/vorlask" : options.binary;
  // Whatever the door leaves behind when it ends comes to this process, so that
  // NoProcessLeft sees it end and reaps it.
  if (!headless_) prctl(PR_SET_CHILD_SUBREAPER, 1);
  // Closed by the exec: once it reads as ended, the door runs (or its start failed).
  int exec_pipe[2];
  if (pipe2(exec_pipe, O_CLOEXEC) != 0) return false;
  std::vector<int> staged(options.descriptors.size(), -1);  // sized here: the child only fills it
  forked_at_ = std::chrono::steady_clock::now();
  pid_ = fork();
  if (pid_ < 0) {
    close(exec_pipe[0]);
    close(exec_pipe[1]);
    return false;
  }
  if (pid_ == 0) {
    // Above the descriptors closed below, so only the exec closes it.
    if (fcntl(exec_pipe[1], F_DUPFD_CLOEXEC, kExecPipeDescriptor) < 0) _exit(126);
    StageDescriptors(options.descriptors, staged);
    if (options.cpu >= 0) PinToCpu(options.cpu);
    if (headless_) {
      // No terminal at all: the standard streams go nowhere.
      const int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    } else {
      setsid();
      int terminal = options.caller == Caller::kPty ? caller_child : sysop_slave;
      ioctl(terminal, TIOCSCTTY, 0);
      dup2(terminal, 0);
      dup2(terminal, 1);
      dup2(options.caller == Caller::kPty && !options.one_pty ? sysop_slave : terminal, 2);
    }
    // Nothing else of this process's: the door holding a pty's master would keep
    // that terminal from hanging up.
    if (caller_on_socket) dup2(caller_child, caller_descriptor);
    PlaceDescriptors(options.descriptors, staged);
    for (int fd = 3; fd < 256; ++fd) {
      if ((!caller_on_socket || fd != caller_descriptor) && !options.descriptors.contains(fd)) close(fd);
    }
    signal(SIGPIPE, SIG_DFL);
    if (options.file_size_limit > 0) {
      rlimit limit{options.file_size_limit, options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.unprivileged && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(126);
    }
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (options.before_exec) options.before_exec();
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(exec_pipe[1]);
  char ignored;
  while (read(exec_pipe[0], &ignored, 1) < 0 && errno == EINTR) {
  }
  close(exec_pipe[0]);
  if (sysop_slave >= 0) close(sysop_slave);
  if (caller_child >= 0) close(caller_child);
  if (sysop_master_ >= 0) fcntl(sysop_master_, F_SETFL, O_NONBLOCK);
  if (caller_fd_ >= 0 && !headless_) fcntl(caller_fd_, F_SETFL, O_NONBLOCK);
  return true;
}

bool DoorRunner::ReceiveCaller(std::string& into, int wait_ms) {
  if (caller_fd_ < 0) return false;
  pollfd p{caller_fd_, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return false;
  char buf[65536];
  const ssize_t n = read(caller_fd_, buf, sizeof buf);
  if (n <= 0) return false;
  into.append(buf, static_cast<std::size_t>(n));
  caller_bytes_ += static_cast<std::uint64_t>(n);
  return true;
}

int DoorRunner::Reap(Duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0 && !exited_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      Reaped(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    usleep(1000);
  }
  return exited_ ? exit_status_ : -1;
}

void DoorRunner::SampleMemory() {
  if (pid_ <= 0 || exited_ || headless_) return;
  // The high-water mark of the running program's own memory (a zombie has none).
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      peak_kib_ = std::max(peak_kib_, std::strtol(line.c_str() + 6, nullptr, 10));
      return;
    }
  }
}

void DoorRunner::Pump(int wait_ms) {
  SampleMemory();
  pollfd fds[2];
  int n = 0;
  if (sysop_master_ >= 0) fds[n++] = {sysop_master_, POLLIN, 0};
  if (caller_fd_ >= 0 && caller_reading_) fds[n++] = {caller_fd_, POLLIN, 0};
  if (n == 0) return;
  if (poll(fds, static_cast<nfds_t>(n), wait_ms) <= 0) return;
  char buf[65536];
  for (int i = 0; i < n; ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
    ssize_t r;
    while ((r = read(fds[i].fd, buf, sizeof buf)) > 0) {
      (fds[i].fd == sysop_master_ ? sysop_out_ : caller_out_).append(buf, static_cast<std::size_t>(r));
      if (fds[i].fd == caller_fd_) caller_bytes_ += static_cast<std::uint64_t>(r);
    }
  }
}

bool DoorRunner::WriteFully(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    const bool socket = fd == caller_fd_ && caller_is_socket_;
    ssize_t w = socket ? send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                       : write(fd, bytes.data() + done, bytes.size() - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
    } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The door may be busy sending to us: take what it sent, then wait for room.
      if (!Running()) return false;
      Pump(0);
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 10);
    } else {
      return false;
    }
  }
  return fd >= 0;
}

void DoorRunner::SysopType(const std::string& bytes) { WriteFully(sysop_master_, bytes); }
void DoorRunner::CallerType(const std::string& bytes) { WriteFully(caller_fd_, bytes); }

std::size_t DoorRunner::CallerFlood(const std::string& bytes, std::size_t keep_bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const std::size_t n = std::min(kFloodChunk, bytes.size() - sent);
    if (!WriteFully(caller_fd_, bytes.substr(sent, n))) break;
    sent += n;
    Pump(0);
    KeepTail(caller_out_, keep_bytes);
    KeepTail(sysop_out_, keep_bytes);
  }
  return sent;
}

void DoorRunner::ForgetOutput() {
  Pump(0);
  caller_out_.clear();
  sysop_out_.clear();
}

void DoorRunner::CallerHangUp() {
  if (caller_fd_ >= 0) {
    Pump(0);
    close(caller_fd_);
    caller_fd_ = -1;
  }
}

void DoorRunner::ResizeSysopTerminal(unsigned short columns, unsigned short rows) {
  const winsize ws{rows, columns, 0, 0};
  if (sysop_master_ >= 0) ioctl(sysop_master_, TIOCSWINSZ, &ws);
}

void DoorRunner::SysopTerminalCloses() {
  if (sysop_master_ >= 0) {
    Pump(0);
    close(sysop_master_);
    sysop_master_ = -1;
  }
}

const std::string& DoorRunner::SysopOutput() {
  Pump(0);
  return sysop_out_;
}

const std::string& DoorRunner::CallerOutput() {
  Pump(0);
  return caller_out_;
}

bool DoorRunner::WaitFor(std::string& buffer, const std::function<bool(const std::string&)>& test, Duration timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!test(buffer)) {
    // An ended door sends nothing more: what it sent last is read, then the answer.
    if (std::chrono::steady_clock::now() > deadline || !Running()) {
      Pump(0);
      return test(buffer);
    }
    Pump(20);
  }
  return true;
}

namespace {

// The test of an output that holds text.
std::function<bool(const std::string&)> Holds(const std::string& text) {
  return [&text](const std::string& output) { return output.find(text) != std::string::npos; };
}

}  // namespace

bool DoorRunner::WaitSysop(const std::string& text, Duration timeout) {
  return WaitFor(sysop_out_, Holds(text), timeout);
}
bool DoorRunner::WaitCaller(const std::string& text, Duration timeout) {
  return WaitFor(caller_out_, Holds(text), timeout);
}
bool DoorRunner::WaitSysopUntil(const std::function<bool(const std::string&)>& test, Duration timeout) {
  return WaitFor(sysop_out_, test, timeout);
}

void DoorRunner::Signal(int signal_number) {
  if (pid_ > 0 && !exited_) kill(pid_, signal_number);
}

void DoorRunner::Reaped(int status) {
  exited_ = true;
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool DoorRunner::Running() {
  if (exited_ || pid_ <= 0) return false;
  SampleMemory();
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    Reaped(status);
    return false;
  }
  return true;
}

int DoorRunner::WaitExit(Duration timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      Reaped(status);
      return -1;
    }
    Pump(10);
  }
  Pump(0);
  return exit_status_;
}

bool DoorRunner::NoProcessLeft(Duration timeout) {
  if (pid_ <= 0) return true;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    bool running = false;
    for (const ProcessEntry& e : SessionMembers(pid_)) {
      // Leftovers came to this process (a subreaper) when their parents ended.
      if (e.state == 'Z' && e.parent == getpid()) waitpid(e.pid, nullptr, WNOHANG);
      if (e.state != 'Z' && e.state != 'X') running = true;
    }
    if (!running) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    Pump(10);
  }
}

void DoorRunner::KillSessionLeftovers() {
  // Whatever the door left in its session goes too, and is reaped once it has come here.
  for (const ProcessEntry& e : SessionMembers(pid_)) kill(e.pid, SIGKILL);
  NoProcessLeft(Duration(1000));
}

bool DoorRunner::CallerChannelHeld() {
  if (caller_fd_ < 0) return false;
  pollfd p{caller_fd_, POLLRDHUP, 0};
  return !(poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP)) != 0);
}

bool DoorRunner::SysopTerminalIsCanonical() const {
  termios t{};
  if (tcgetattr(sysop_master_, &t) != 0) return false;
  return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

}  // namespace vorlask_testing
