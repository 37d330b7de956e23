// The caller's input as a real-time signal counted by its handler.
#include "platform/fossil/input_signal.h"

#include <unistd.h>

#include <csignal>

#include "platform/console/terminal_modes.h"
#include "platform/os/process.h"

namespace platform::fossil {

namespace {

// Counted by the handler; the mask keeps it within what the type holds.
volatile std::sig_atomic_t g_signals = 0;
constexpr int kCountMask = 0x3fffffff;

void OnChannelInput(int) { g_signals = (g_signals + 1) & kCountMask; }

// A real-time signal, so the caller's events are neither merged with the console's
// SIGIO nor taken for the sysop's input; it is queued for each event, and should the
// queue ever fill, the kernel raises SIGIO, which the console's handler catches.
int InputSignal() { return SIGRTMIN + 2; }

bool InstallHandler() {
  static const bool installed = [] {
    if (!console::terminal::CatchInputSignal()) return false;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = OnChannelInput;
    return sigaction(InputSignal(), &sa, nullptr) == 0;
  }();
  return installed;
}

}  // namespace

bool SaveSignalling(int fd, SavedSignalling& saved) {
  saved.signal = fcntl(fd, F_GETSIG);
  saved.saved = saved.signal >= 0 && fcntl(fd, F_GETOWN_EX, &saved.owner) == 0;
  return saved.saved;
}

bool SignalChannelInput(int fd) {
  if (!InstallHandler()) return false;
  const f_owner_ex door{F_OWNER_PID, os::OwnProcessId()};
  return fcntl(fd, F_SETSIG, InputSignal()) == 0 && fcntl(fd, F_SETOWN_EX, &door) == 0;
}

void RestoreSignalling(int fd, const SavedSignalling& saved) {
  if (!saved.saved) return;
  fcntl(fd, F_SETSIG, saved.signal);
  fcntl(fd, F_SETOWN_EX, &saved.owner);
}

std::uint32_t ChannelInputSignals() { return static_cast<std::uint32_t>(g_signals); }

}  // namespace platform::fossil
