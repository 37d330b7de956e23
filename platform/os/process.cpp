// Starting host programs: the child gets chosen standard streams and inherited
// descriptors and nothing else of the door's, default signal handling and an empty
// signal mask, and is killed when the process that started it dies. It runs in
// the starter's process group, or leads a group of its own that ends with it.
#include "platform/os/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/exit_chain.h"
#include "platform/os/landlock.h"
#include "platform/os/process_group.h"

extern char** environ;

namespace platform::os {

namespace {

constexpr int kSignalExitBase = 128;
constexpr int kExecFailedCode = 127;
// The wait polls the child and the end signals; the pause grows from 100 us to 10 ms
// so a short program costs no latency and a long one no CPU.
constexpr long kFirstPauseNanoseconds = 100'000;
constexpr long kLongestPauseNanoseconds = 10'000'000;

// The child's environment: the door's, with the overrides set ("NAME=value") or
// removed ("NAME").
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  // The whole environment copied for the child, not one setting read: so not GetEnv.
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  for (const std::string& o : overrides) {
    const std::string key = o.substr(0, o.find('='));
    std::erase_if(env, [&](const std::string& v) { return v.compare(0, key.size() + 1, key + "=") == 0; });
    if (o.find('=') != std::string::npos) env.push_back(o);
  }
  return env;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> ptrs;
  for (std::string& s : strings) ptrs.push_back(s.data());
  ptrs.push_back(nullptr);
  return ptrs;
}

// What the child sets up: each source descriptor lands on its number.
struct DescriptorPlan {
  std::vector<std::pair<int, int>> moves;  // (door's descriptor, child's number)
  int highest = 2;                         // highest child number
  std::vector<int> lifted;                 // room for the child's copies, sized before fork
  pid_t parent = 0;                        // the process that starts the child
  bool own_group = false;                  // the child leads a new process group
  int session_terminal = -1;               // the child leads a new session with this terminal
  int terminal = -1;                       // the terminal whose foreground that group takes
};

// Reports errno to the parent through the status pipe and ends the child.
[[noreturn]] void FailInChild(int status_fd) {
  const int err = errno;
  ssize_t ignored = write(status_fd, &err, sizeof err);
  (void)ignored;
  _exit(kExecFailedCode);
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void StartChild(const SpawnRequest& request, DescriptorPlan& plan, int status_pipe,
                             char* const* argv, char* const* envp) {
  if (!EndWithParent(plan.parent)) _exit(kExecFailedCode);
  if (plan.own_group) LeadNewGroup(plan.terminal);
  if (plan.session_terminal >= 0 && (setsid() < 0 || ioctl(plan.session_terminal, TIOCSCTTY, 0) != 0))
    FailInChild(status_pipe);
  if (request.default_signals) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (request.jail_ruleset >= 0 && !EnterLandlockRuleset(request.jail_ruleset)) FailInChild(status_pipe);

  // Lift everything the child keeps above the numbers it will have, then put each on
  // its number; nothing can overwrite a source that is still needed.
  const int status_fd = fcntl(status_pipe, F_DUPFD_CLOEXEC, plan.highest + 1);
  if (status_fd < 0) _exit(kExecFailedCode);
  int* lifted = plan.lifted.data();
  const std::size_t count = plan.moves.size();
  for (std::size_t i = 0; i < count; ++i) {
    lifted[i] = fcntl(plan.moves[i].first, F_DUPFD_CLOEXEC, plan.highest + 1);
    if (lifted[i] < 0) FailInChild(status_fd);
  }
  for (int fd = 0; fd <= plan.highest; ++fd) close(fd);
  for (std::size_t i = 0; i < count; ++i) {
    if (dup2(lifted[i], plan.moves[i].second) < 0) FailInChild(status_fd);
  }
  // Everything above the child's numbers closes at exec; the status pipe with it.
  if (close_range(static_cast<unsigned>(plan.highest + 1), ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
    const long limit = std::min<long>(sysconf(_SC_OPEN_MAX), 1L << 16);
    for (int fd = plan.highest + 1; fd < limit; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  if (!request.working_directory.empty() && chdir(request.working_directory.c_str()) != 0) FailInChild(status_fd);
  execve(request.program.c_str(), argv, envp);
  FailInChild(status_fd);
}

// Reads the child's exec failure from the status pipe: 0 when exec succeeded.
int ExecFailure(int status_read) {
  int err = 0;
  ssize_t n;
  do {
    n = read(status_read, &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalExitBase + WTERMSIG(status);
  return -1;
}

// The program as an absolute path, so the child's own working directory cannot
// change which file a relative name means.
std::string AbsoluteProgram(const std::string& program) {
  if (program.empty() || program.front() == '/') return program;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return program;
  return std::string(cwd) + "/" + program;
}

// The descriptors of the child that may be the controlling terminal.
std::vector<int> TerminalCandidates(const SpawnRequest& request) {
  std::vector<int> fds;
  // Each descriptor is asked about once: the standard streams are most often one.
  const auto add = [&fds](int fd) {
    if (std::find(fds.begin(), fds.end(), fd) == fds.end()) fds.push_back(fd);
  };
  for (int fd : {request.stdin_fd, request.stdout_fd, request.stderr_fd}) add(fd);
  for (const auto& [fd, number] : request.inherited) add(fd);
  return fds;
}

// Starts the program; a child that leads its own group takes terminal's foreground
// (-1: none). On failure -1, with error set to the host's errno.
int SpawnChild(const SpawnRequest& original, int terminal, int& error) {
  error = 0;
  SpawnRequest request = original;
  request.program = AbsoluteProgram(original.program);
  struct stat st {};
  if (!request.program_checked && stat(request.program.c_str(), &st) != 0) {
    error = errno;
    return -1;
  }
  if (!request.program_checked && S_ISDIR(st.st_mode)) {
    error = EISDIR;
    return -1;
  }
  // /dev/null only for a standard stream the request leaves without a descriptor.
  const bool needs_null = request.stdin_fd < 0 || request.stdout_fd < 0 || request.stderr_fd < 0;
  const int null_fd = needs_null ? open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  DescriptorPlan plan;
  plan.moves = {{request.stdin_fd >= 0 ? request.stdin_fd : null_fd, 0},
                {request.stdout_fd >= 0 ? request.stdout_fd : null_fd, 1},
                {request.stderr_fd >= 0 ? request.stderr_fd : null_fd, 2}};
  for (const auto& [fd, number] : request.inherited) {
    if (fd < 0 || number < 0) continue;
    std::erase_if(plan.moves, [n = number](const auto& m) { return m.second == n; });
    plan.moves.emplace_back(fd, number);
    plan.highest = std::max(plan.highest, number);
  }
  plan.lifted.resize(plan.moves.size());
  plan.parent = OwnProcessId();
  plan.own_group = request.own_group;
  plan.terminal = request.own_group ? terminal : -1;
  plan.session_terminal = request.new_session ? request.stdin_fd : -1;
  std::vector<std::string> args{original.program};  // argv[0] as the caller named it
  args.insert(args.end(), request.args.begin(), request.args.end());
  std::vector<std::string> env = ChildEnvironment(request.env_overrides);
  std::vector<char*> argv = PointersTo(args);
  std::vector<char*> envp = PointersTo(env);

  int status[2];
  if ((needs_null && null_fd < 0) || pipe2(status, O_CLOEXEC) != 0) {
    error = errno;
    if (null_fd >= 0) close(null_fd);
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) StartChild(request, plan, status[1], argv.data(), envp.data());
  const int fork_errno = errno;
  close(status[1]);
  if (null_fd >= 0) close(null_fd);
  if (pid < 0) {
    close(status[0]);
    error = fork_errno;
    return -1;
  }
  const int failure = ExecFailure(status[0]);
  close(status[0]);
  if (failure != 0) {
    int ignored;
    while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    error = failure;
    return -1;
  }
  return pid;
}

// A program that leads its own group: the group holds the terminal's foreground
// while it runs and is ended with it, or at once when the door must end.
int SpawnGroupAndWait(const SpawnRequest& request, int& exit_code) {
  AdoptOrphans();
  const int terminal = ForegroundTerminal(TerminalCandidates(request));
  int error = 0;
  const int pid = SpawnChild(request, terminal, error);
  if (pid >= 0) {
    const int status = WaitGroup(pid, request.hung_up, request.hang_up_watch);
    exit_code = status < 0 ? -1 : ExitCodeOf(status);
  }
  // A child that could not start took the foreground all the same.
  TakeBackForeground(terminal);
  return pid < 0 ? error : 0;
}

}  // namespace

int OwnProcessId() {
  // The process's identity, not state a test sets: it stays out of the process state.
  // fork's child drops it, since the child is another process.
  static pid_t own = 0;
  static const bool dropped_in_children = pthread_atfork(nullptr, nullptr, [] { own = 0; }) == 0;
  if (own == 0 || !dropped_in_children) own = getpid();
  return own;
}

int Spawn(const SpawnRequest& request, int& error) { return SpawnChild(request, -1, error); }

int WaitChild(int pid) {
  // Each end signal the door has noted is passed on once. One noted before the wait
  // began counts too: it may have arrived between the start and the wait, and a
  // node that is being hung up has no use for a program started on it.
  bool hangup_passed = false;
  bool terminate_passed = false;
  long pause = kFirstPauseNanoseconds;
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return ExitCodeOf(status);
    if (done < 0 && errno != EINTR) return -1;
    if (!hangup_passed && HangupSignalled()) {
      kill(pid, SIGHUP);
      hangup_passed = true;
    }
    if (!terminate_passed && TerminateSignalled()) {
      kill(pid, SIGTERM);
      terminate_passed = true;
    }
    const timespec wait{0, pause};
    nanosleep(&wait, nullptr);
    pause = std::min(pause * 2, kLongestPauseNanoseconds);
  }
}

int SpawnAndWait(const SpawnRequest& request, int& exit_code) {
  exit_code = 0;
  if (request.own_group) return SpawnGroupAndWait(request, exit_code);
  int error = 0;
  const int pid = Spawn(request, error);
  if (pid < 0) return error;
  exit_code = WaitChild(pid);
  return 0;
}

int OpenForReading(const std::string& host_path) { return open(host_path.c_str(), O_RDONLY | O_CLOEXEC); }

int OpenForWriting(const std::string& host_path, bool append) {
  const int mode = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  return open(host_path.c_str(), mode, 0666);
}

bool MakePipe(int& read_end, int& write_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end = fds[0];
  write_end = fds[1];
  return true;
}

void CloseDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

}  // namespace platform::os
