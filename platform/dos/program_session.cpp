// The program the door relays while it runs. EX's program gets a pseudo-terminal
// of its own: a new session whose controlling terminal and standard streams are
// that terminal's slave end, so nothing of the sysop's terminal or the caller's
// channel is among its descriptors. DIR's interpreter writes to a pipe. The door
// keeps the other end, takes the output as it comes, gives the terminal its keys,
// and once the program's leader has ended ends whatever the program started (the
// door is a child subreaper, so even a program that left its session comes back to
// it) before it takes in the last of the output.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/dos/dos.h"
#include "platform/dos/program_start.h"
#include "platform/exit_chain.h"
#include "platform/os/descendants.h"
#include "platform/os/process.h"
#include "platform/os/process_group.h"
#include "platform/os/pty.h"
#include "platform/process_state.h"

namespace platform::dos {

namespace {

constexpr int kSignalExitBase = 128;
// How long the output still in the terminal or pipe is waited for once every
// writer has been ended: the kernel hands over what was written before a close.
constexpr int kLastOutputMs = 200;
// While output flows, the leader is asked after this often at most, unless a wait
// saw it end or its output closed.
constexpr std::uint64_t kLeaderLookMs = 50;
constexpr std::uint64_t kNsPerMs = 1'000'000;
// The most keys kept for the door from a program's end: a terminal's input holds 4 KB.
constexpr std::size_t kUnreadKeysMost = 4096;

RunningProgram& Program() { return State().running_program; }

// Closes a descriptor of the program's record and marks it gone.
void CloseField(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// At every end of the door, whatever it started ends before it.
void EndEverythingAtExit() {
  EndProgram();
  os::EndDescendants(os::kGroupEndGraceMs);
}

void JoinExitChainOnce() {
  bool& added = State().descendants_cleanup_added;
  if (added) return;
  AddPlatformCleanup(EndEverythingAtExit);
  added = true;
}

// The exit code of a wait status.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalExitBase + WTERMSIG(status);
  return -1;
}

// Reaps the leader without waiting; true once it is reaped. A leader stopped by
// job control is continued: nobody here can continue it otherwise.
bool ReapLeader(RunningProgram& p) {
  int status = 0;
  pid_t done;
  do {
    done = waitpid(p.pid, &status, WNOHANG | WUNTRACED);
  } while (done < 0 && errno == EINTR);
  if (done == p.pid && WIFSTOPPED(status)) {
    kill(p.pid, SIGCONT);
    return false;
  }
  if (done == 0) return false;
  p.exit_code = done == p.pid ? ExitCodeOf(status) : -1;
  return true;
}

// The machine's monotonic clock in milliseconds: the program is a real process, whose
// waits run in real time whatever clock a test puts in the machine.
std::uint64_t NowMs() { return MonotonicNs() / kNsPerMs; }

// Whether the leader is to be asked after now: its output has closed, a wait saw
// its end, or a while has passed since the last look.
bool LeaderLookDue(RunningProgram& p) {
  const std::uint64_t now = NowMs();
  if (p.output_fd >= 0 && !p.end_seen && p.ended_fd >= 0 && now - p.looked_at_ms < kLeaderLookMs) return false;
  p.looked_at_ms = now;
  p.end_seen = false;
  return true;
}

// Reads the output that is left once no writer is, until its end or a short bound.
void TakeInTheRest(RunningProgram& p) {
  const std::uint64_t deadline = NowMs() + kLastOutputMs;
  char buffer[4096];
  while (p.output_fd >= 0) {
    const ssize_t n = read(p.output_fd, buffer, sizeof buffer);
    if (n > 0) {
      p.rest.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const std::uint64_t now = NowMs();
    if ((n < 0 && errno != EAGAIN) || n == 0 || now >= deadline) break;
    pollfd entry{p.output_fd, POLLIN, 0};
    poll(&entry, 1, static_cast<int>(deadline - now));
  }
  CloseField(p.output_fd);
}

// Takes the keys the program's terminal holds that nothing read, once nothing of
// the program is left to read them: a line not yet finished too (the terminal is
// put out of line mode for it, which hands its edited line over), and Enter as the
// door's CR where the terminal made it NL. They are the door's again only when
// they are the last keys it gave: a program may push bytes into its terminal's
// input, and those never reach the door (nor do keys the terminal's line editing
// changed). Then the door lets go of the terminal, so its master reads the end
// once the last output is in.
void TakeUnreadKeys(RunningProgram& p) {
  if (p.terminal_fd < 0) return;
  termios modes{};
  std::string unread;
  if (tcgetattr(p.terminal_fd, &modes) == 0) {
    const bool cr_made_nl = (modes.c_iflag & ICRNL) != 0 && (modes.c_iflag & IGNCR) == 0;
    termios raw = modes;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(p.terminal_fd, TCSANOW, &raw) == 0) {
      char buffer[kUnreadKeysMost];
      ssize_t n;
      while (unread.size() < kUnreadKeysMost && (n = read(p.terminal_fd, buffer, kUnreadKeysMost - unread.size())) > 0) {
        for (ssize_t i = 0; i < n; ++i) unread += cr_made_nl && buffer[i] == '\n' ? '\r' : buffer[i];
      }
    }
  }
  CloseField(p.terminal_fd);
  if (p.given_keys.ends_with(unread)) p.unread_keys = std::move(unread);
}

// The leader has ended: everything it started goes, what it left unread is kept for
// the door, then its last output comes in.
void OnLeaderEnd(RunningProgram& p) {
  p.leader_done = true;
  CloseField(p.ended_fd);
  os::EndDescendants(os::kGroupEndGraceMs);
  TakeUnreadKeys(p);
  TakeInTheRest(p);
}

// Hands out the output taken in after the end; finished once it is all out.
std::size_t HandOutRest(RunningProgram& p, char* into, std::size_t size) {
  const std::size_t n = std::min(size, p.rest.size() - p.rest_taken);
  std::memcpy(into, p.rest.data() + p.rest_taken, n);
  p.rest_taken += n;
  if (p.rest_taken == p.rest.size()) {
    p.rest.clear();
    p.rest_taken = 0;
    p.finished = true;
  }
  return n;
}

}  // namespace

std::uint16_t StartProgram(const Text& path, const Text& tail, ProgramOutput output, int columns, int rows) {
  EndProgram();
  JoinExitChainOnce();
  os::AdoptOrphans();
  os::SpawnRequest request;
  if (std::uint16_t e = PrepareStart(path, tail, request)) return e;
  int door_end = -1;
  int program_end = -1;
  int error = 0;
  if (output == ProgramOutput::kOwnTerminal) {
    os::PtyPair pty;
    if (!os::OpenPty(columns, rows, pty, error)) return DosErrorFromErrno(error);
    door_end = pty.master;
    program_end = pty.slave;
    request.stdin_fd = request.stdout_fd = request.stderr_fd = program_end;
    request.new_session = true;
  } else {
    if (!os::MakePipe(door_end, program_end)) return DosErrorFromErrno(errno);
    request.stdout_fd = program_end;
    request.own_group = true;
  }
  const int pid = os::Spawn(request, error);
  const bool terminal = output == ProgramOutput::kOwnTerminal;
  // The door keeps its copy of the terminal's slave (close-on-exec, so no program
  // has it) for the keys the program leaves unread.
  if (pid < 0 || !terminal) os::CloseDescriptor(program_end);
  if (pid < 0) {
    os::CloseDescriptor(door_end);
    return DosErrorFromErrno(error);
  }
  RunningProgram& p = Program();
  p = RunningProgram{};
  p.pid = pid;
  p.output_fd = door_end;
  p.terminal = terminal;
  if (terminal) p.terminal_fd = program_end;
  p.ended_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (!p.terminal) fcntl(door_end, F_SETFL, fcntl(door_end, F_GETFL) | O_NONBLOCK);
  return kOk;
}

std::size_t TakeProgramOutput(char* into, std::size_t size) {
  RunningProgram& p = Program();
  if (p.pid < 0 || p.finished) return 0;
  if (p.leader_done) return HandOutRest(p, into, size);
  if (p.output_fd >= 0) {
    ssize_t n;
    do {
      n = read(p.output_fd, into, size);
    } while (n < 0 && errno == EINTR);
    if (n > 0) return static_cast<std::size_t>(n);
    // The end of a pipe, or a terminal nobody holds any more (EIO).
    if (n == 0 || errno != EAGAIN) CloseField(p.output_fd);
  }
  if (!LeaderLookDue(p) || !ReapLeader(p)) return 0;
  OnLeaderEnd(p);
  return HandOutRest(p, into, size);
}

bool ProgramFinished() { return Program().pid < 0 || Program().finished; }

int ProgramExitCode() { return Program().exit_code; }

void GiveProgramInput(std::string_view bytes) {
  RunningProgram& p = Program();
  if (!p.terminal) return;
  if (p.leader_done) {  // nothing reads them now: they go back to the door
    p.unread_keys.append(bytes.substr(0, kUnreadKeysMost - std::min(kUnreadKeysMost, p.unread_keys.size())));
    return;
  }
  if (p.output_fd < 0) return;
  while (!bytes.empty()) {
    const ssize_t n = write(p.output_fd, bytes.data(), bytes.size());
    if (n > 0) {
      p.given_keys.append(bytes.substr(0, static_cast<std::size_t>(n)));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      break;  // full (EAGAIN) or gone: the keys are dropped
    }
  }
  if (p.given_keys.size() > kUnreadKeysMost) p.given_keys.erase(0, p.given_keys.size() - kUnreadKeysMost);
}

std::string TakeUnreadProgramKeys() { return std::exchange(Program().unread_keys, std::string()); }

void EndProgram() {
  RunningProgram& p = Program();
  if (p.pid < 0) return;
  // Closing a terminal's master hangs it up: its session is sent SIGHUP.
  CloseField(p.output_fd);
  CloseField(p.terminal_fd);
  if (!p.leader_done) {
    kill(-p.pid, SIGHUP);
    kill(-p.pid, SIGCONT);
  }
  CloseField(p.ended_fd);
  os::EndDescendants(os::kGroupEndGraceMs);
  p = RunningProgram{};
}

}  // namespace platform::dos
