// The door's descendants from the kernel's process table (/proc/<pid>/stat, whose
// fourth field is the parent), and their end. Only processes the table shows as
// descending from the door are signalled: no process id is ever guessed.
#include "platform/os/descendants.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/os/process_group.h"

namespace platform::os {

namespace {

// How often an ending set of descendants is looked at, and how many rounds of
// SIGKILL are sent at most (each round reaches the orphans the one before made).
constexpr int kLookMs = 5;
constexpr std::uint64_t kNsPerMs = 1'000'000;
constexpr int kKillRounds = 200;

// The parent of a process from its stat line, or 0 when it cannot be read. The
// name in parentheses may hold anything, so the fields are read after its last ')'.
pid_t ParentOf(const char* pid_name) {
  char path[sizeof "/proc/" + NAME_MAX + sizeof "/stat"];  // room for any directory entry's name
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid_name);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[512];
  const ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return 0;
  buffer[n] = '\0';
  const char* close_paren = nullptr;
  for (const char* p = buffer; *p; ++p)
    if (*p == ')') close_paren = p;
  if (!close_paren) return 0;
  // ") S 1234 ...": the state, then the parent.
  const char* p = close_paren + 1;
  while (*p == ' ') ++p;
  while (*p && *p != ' ') ++p;
  return static_cast<pid_t>(std::strtol(p, nullptr, 10));
}

// Sends sig to every descendant; whether there was any.
bool SignalDescendants(int sig) {
  const std::vector<pid_t> all = Descendants();
  for (pid_t pid : all) kill(pid, sig);
  return !all.empty();
}

// Waits up to ms for every child to be gone, reaping; whether any is left.
bool ChildrenLeftAfter(int ms) {
  // Real processes: the machine's monotonic clock, not the one a test may put in the machine.
  const std::uint64_t deadline = MonotonicNs() + static_cast<std::uint64_t>(ms) * kNsPerMs;
  while (ReapEndedChildren()) {
    if (MonotonicNs() >= deadline) return true;
    poll(nullptr, 0, kLookMs);
  }
  return false;
}

}  // namespace

std::vector<pid_t> Descendants() {
  std::unordered_multimap<pid_t, pid_t> children;
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* e = readdir(proc)) {
      if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
      const pid_t parent = ParentOf(e->d_name);
      if (parent > 0) children.emplace(parent, static_cast<pid_t>(std::strtol(e->d_name, nullptr, 10)));
    }
    closedir(proc);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> todo{getpid()};
  while (!todo.empty()) {
    const pid_t parent = todo.back();
    todo.pop_back();
    const auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      found.push_back(it->second);
      todo.push_back(it->second);
    }
  }
  return found;
}

bool ReapEndedChildren() {
  while (true) {
    const pid_t done = waitpid(-1, nullptr, WNOHANG);
    if (done > 0) continue;
    if (done < 0 && errno == EINTR) continue;
    return done == 0;  // 0: children left, none ended; -1 (ECHILD): none at all
  }
}

void EndDescendants(int grace_ms) {
  AdoptOrphans();
  if (!ReapEndedChildren()) return;
  if (SignalDescendants(SIGHUP)) SignalDescendants(SIGCONT);
  if (!ChildrenLeftAfter(grace_ms)) return;
  for (int round = 0; round < kKillRounds && SignalDescendants(SIGKILL); ++round) {
    if (!ChildrenLeftAfter(kLookMs)) return;
  }
}

}  // namespace platform::os
