// A launched program's process group: led by the program, given the terminal's
// foreground while it runs, ended as a whole (SIGHUP, a grace, SIGKILL) when the
// door must end or the program is done, and killed by its leader when the door
// that started it dies.
#include "platform/os/process_group.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>
#include <ctime>

#include "platform/clock.h"
#include "platform/exit_chain.h"

namespace platform::os {

namespace {

// Without a process descriptor the wait polls the leader and the end conditions;
// the pause grows from 100 us to 10 ms so a short program costs no latency and a
// long one no CPU.
constexpr long kFirstPauseNanoseconds = 100'000;
constexpr long kLongestPauseNanoseconds = 10'000'000;
// With one, the wait sleeps until the leader ends or a signal comes, and looks at
// the caller's channel this often.
constexpr int kHangUpCheckMs = 100;
// When the caller's channels are polled with it (their hang-up wakes the wait), the
// other end conditions that need a look (a modem's carrier) are looked at this often.
constexpr int kWatchedLookMs = 1000;
// How often an ending group is looked at during its grace.
constexpr int kGracePollMs = 5;
// How long killed members of a group are waited for (they never hold out; one that
// is reaped by another parent only when that parent gets to it may).
constexpr int kKilledGoneMs = 200;
constexpr std::uint64_t kNsPerMs = 1'000'000;
// The signal a group leader asks for when its parent dies; its handler kills the group.
constexpr int kParentDeathSignal = SIGUSR1;

// Gives the terminal's foreground to a process group, with SIGTTOU ignored, since
// a process in the background may not otherwise do so (async-signal-safe).
void GiveForeground(int terminal, pid_t group) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &previous);
  tcsetpgrp(terminal, group);
  sigaction(SIGTTOU, &previous, nullptr);
}

// Whether any process of the group is left (one that has ended but is not yet
// reaped by its parent counts).
bool GroupLeft(pid_t group) { return kill(-group, 0) == 0 || errno == EPERM; }

// Whether the wait must end the group now: the door is to end, or its caller is gone.
// hung_up is asked only when ask is set.
bool EndDue(const std::function<bool()>& hung_up, bool ask) {
  return HangupSignalled() || TerminateSignalled() || (ask && hung_up && hung_up());
}

// Reaps the leader without waiting; true once it is reaped (or no longer ours to
// wait for), with its status. A leader stopped by a job-control signal (Ctrl-Z on
// the local terminal) is continued with its group: the door has no job control to
// offer the sysop, and a stopped program would hold the node for ever.
bool ReapLeader(pid_t leader, int& status) {
  int s = 0;
  pid_t done;
  do {
    done = waitpid(leader, &s, WNOHANG | WUNTRACED);
  } while (done < 0 && errno == EINTR);
  if (done == leader && WIFSTOPPED(s)) {
    kill(-leader, SIGCONT);
    return false;
  }
  if (done == leader) status = s;
  return done != 0;
}

// Reaps the members of the group that ended after their parents: they came to this
// process, a subreaper. Only once the leader is reaped, whose status must not be lost.
void ReapOrphans(pid_t group) {
  while (waitpid(-group, nullptr, WNOHANG) > 0) {
  }
}

// Waits for the leader to end, however long it takes (after SIGKILL: briefly).
void ReapLeaderBlocking(pid_t leader, int& status) {
  int s = 0;
  pid_t done;
  do {
    done = waitpid(leader, &s, 0);
  } while (done < 0 && errno == EINTR);
  if (done == leader) status = s;
}

// Ends the group: SIGHUP (and SIGCONT, so a stopped member sees it), then SIGKILL
// once the grace has passed with any of it left. The leader is reaped before the
// group is looked at, so its number cannot pass to another group meanwhile.
void EndGroup(pid_t leader, bool leader_reaped, int& status) {
  kill(-leader, SIGHUP);
  kill(-leader, SIGCONT);
  // The group's members are real processes: the grace runs on the machine's monotonic
  // clock, not the one a test may put in the machine.
  const std::uint64_t deadline = MonotonicNs() + kGroupEndGraceMs * kNsPerMs;
  while (true) {
    if (!leader_reaped) leader_reaped = ReapLeader(leader, status);
    if (leader_reaped) ReapOrphans(leader);
    if (leader_reaped && !GroupLeft(leader)) return;
    if (MonotonicNs() >= deadline) break;
    poll(nullptr, 0, kGracePollMs);
  }
  kill(-leader, SIGKILL);
  if (!leader_reaped) ReapLeaderBlocking(leader, status);
  // A kill takes effect as each member is next scheduled: the door waits a little
  // for the members to be gone, so none still holds the caller's channel after it.
  const std::uint64_t killed_by = MonotonicNs() + kKilledGoneMs * kNsPerMs;
  do {
    ReapOrphans(leader);
  } while (GroupLeft(leader) && MonotonicNs() < killed_by && poll(nullptr, 0, 1) == 0);
}

// The parent of a group leader died: the whole group goes, the leader with it.
void OnParentDeath(int) { kill(0, SIGKILL); }

}  // namespace

bool EndWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A parent that died before the request was made sends nothing.
  return getppid() == parent;
}

void LeadNewGroup(int terminal) {
  setpgid(0, 0);
  if (terminal >= 0) GiveForeground(terminal, getpid());
}

int ForegroundTerminal(const std::vector<int>& descriptors) {
  const pid_t own = getpgrp();
  for (int fd : descriptors) {
    // tcgetpgrp answers only for the controlling terminal: any other descriptor,
    // a terminal or not, gets ENOTTY, so it is the one question asked.
    if (fd >= 0 && tcgetpgrp(fd) == own) return fd;
  }
  return -1;
}

void TakeBackForeground(int terminal) {
  if (terminal >= 0) GiveForeground(terminal, getpgrp());
}

void AdoptOrphans() {
  // The setting holds for the process's life (a child does not inherit it).
  static const bool adopted = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)adopted;
}

int WaitGroup(pid_t leader, const std::function<bool()>& hung_up, const std::vector<int>& watch) {
  int status = -1;
  long pause = kFirstPauseNanoseconds;
  // The leader's process descriptor becomes readable when it ends: the wait costs a
  // few calls however long the program runs (Linux 5.3; else the pauses). The
  // caller's channels are in the same poll, so a hang-up wakes it too.
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, leader, 0));
  std::vector<pollfd> entries;
  if (ended >= 0) {
    entries.push_back({ended, POLLIN, 0});
    for (int fd : watch)
      if (fd >= 0) entries.push_back({fd, POLLRDHUP, 0});
  }
  const int look_ms = entries.size() > 1 ? kWatchedLookMs : kHangUpCheckMs;
  // A signal noted before the wait, or a caller gone already, ends the group at once.
  bool ask = true;
  bool reap = ended < 0;
  while (!(reap && ReapLeader(leader, status))) {
    if (EndDue(hung_up, ask)) {
      EndGroup(leader, false, status);
      if (ended >= 0) close(ended);
      return status;
    }
    if (ended >= 0) {
      for (pollfd& e : entries) e.revents = 0;
      const int n = poll(entries.data(), entries.size(), look_ms);
      // The leader's end; or a timeout, after which a leader stopped by job
      // control is continued and the channels' other signs (a modem's carrier) looked at.
      reap = n == 0 || entries[0].revents != 0;
      ask = n == 0 || std::any_of(entries.begin() + 1, entries.end(), [](const pollfd& e) { return e.revents != 0; });
      continue;
    }
    const timespec wait{0, pause};
    nanosleep(&wait, nullptr);
    pause = std::min(pause * 2, kLongestPauseNanoseconds);
  }
  if (ended >= 0) close(ended);
  // What the program left running (a background process of a script) ends with it.
  ReapOrphans(leader);
  if (GroupLeft(leader)) {
    int ignored = 0;
    EndGroup(leader, true, ignored);
  }
  return status;
}

void EndGroupWhenParentDies() {
  if (getpgrp() != getpid()) return;
  const pid_t parent = getppid();
  struct sigaction sa {};
  sa.sa_handler = OnParentDeath;
  sigemptyset(&sa.sa_mask);
  sigaction(kParentDeathSignal, &sa, nullptr);
  prctl(PR_SET_PDEATHSIG, kParentDeathSignal);
  // The parent may have died between the two looks.
  if (getppid() != parent) kill(0, SIGKILL);
}

}  // namespace platform::os
