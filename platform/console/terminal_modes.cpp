#include "platform/console/terminal_modes.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <csignal>
#include <cstring>

#include "platform/os/process.h"

namespace platform::console::terminal {

namespace {

// Signal handlers can reach only plain static data, so what they need to restore the
// terminal lives here, written before the handlers can run (and not in the process
// state: the handlers' flags and the install-once flags beside them stay together).
termios g_saved_modes{};
volatile std::sig_atomic_t g_modes_saved = 0;
volatile std::sig_atomic_t g_modes_fd = -1;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;
// The descriptor whose input raises SIGIO, and whether some has come since it was
// last taken (set at first, so the first look reads).
volatile std::sig_atomic_t g_signalling_fd = -1;
volatile std::sig_atomic_t g_input_signalled = 1;
// The same signal for the door's own sockets (the monitor's listening socket).
volatile std::sig_atomic_t g_socket_signalled = 0;
bool g_input_handler_installed = false;

constexpr std::size_t kCrashTextBytes = 64;
std::array<char, kCrashTextBytes> g_crash_text{};
volatile std::sig_atomic_t g_crash_length = 0;
volatile std::sig_atomic_t g_crash_fd = -1;

// The signals after which the terminal's modes are restored, and what they did before.
constexpr std::array<int, 7> kRestoringSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGQUIT};
std::array<struct sigaction, kRestoringSignals.size()> g_previous{};
std::array<bool, kRestoringSignals.size()> g_inherited_ignore{};
bool g_installed = false;

// The layout the kernel's TCSETS takes where it is the generic one: the C
// library's record begins the same way and has room for more control characters.
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) || defined(__riscv)
struct KernelModes {
  tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
  cc_t c_line;
  cc_t c_cc[19];
};
// The C library's own mark for an input speed of 0, which the kernel must not see.
constexpr tcflag_t kLibraryInputSpeedZero = 020000000000;
// The kernel's mark for a speed given as a number outside the speed bits, which this
// layout cannot carry: such modes go through the C library.
constexpr tcflag_t kSpeedGivenApart = 0010000;
static_assert(offsetof(termios, c_line) == offsetof(KernelModes, c_line) &&
              offsetof(termios, c_cc) == offsetof(KernelModes, c_cc) && sizeof(termios::c_cc) >= 19);
#endif

// Sets a terminal's modes at once, async-signal-safe. The C library's set asks for
// the modes before and after it as well; where the kernel's layout is known this is
// the one call that sets them.
bool SetModes(int fd, const termios& modes) {
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) || defined(__riscv)
  if ((modes.c_cflag & CBAUD) == kSpeedGivenApart) return tcsetattr(fd, TCSANOW, &modes) == 0;
  KernelModes k{};
  k.c_iflag = modes.c_iflag & ~kLibraryInputSpeedZero;
  k.c_oflag = modes.c_oflag;
  k.c_cflag = modes.c_cflag;
  k.c_lflag = modes.c_lflag;
  k.c_line = modes.c_line;
  std::memcpy(k.c_cc, modes.c_cc, sizeof k.c_cc);
  return ioctl(fd, TCSETS, &k) == 0;
#else
  return tcsetattr(fd, TCSANOW, &modes) == 0;
#endif
}

// The restoring part of a crash, async-signal-safe: modes back, crash text out.
// The terminal's open file may be shared with the BBS or the shell that started the
// door: its input signal is switched off again before the process goes.
void StopSignalling() {
  const int fd = g_signalling_fd;
  g_signalling_fd = -1;
  if (fd < 0) return;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_ASYNC);
}

void RestoreForCrash() {
  StopSignalling();
  if (g_modes_saved) SetModes(g_modes_fd, g_saved_modes);
  const auto length = static_cast<std::size_t>(g_crash_length);
  if (length > 0 && g_crash_fd >= 0) (void)!write(g_crash_fd, g_crash_text.data(), length);
}

// A crash or interrupt: the terminal is restored, then the signal takes its course.
// A fault raised by an instruction happens again on return and reaches the previous
// handler with its real details; a sent signal is raised again.
void OnRestoringSignal(int sig, siginfo_t* info, void*) {
  RestoreForCrash();
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
    if (kRestoringSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  }
  const bool fault = info && info->si_code > 0 && sig != SIGABRT && sig != SIGINT && sig != SIGQUIT;
  if (!fault) raise(sig);
}

void OnResize(int) { g_resized = 1; }
void OnInput(int) {
  g_input_signalled = 1;
  g_socket_signalled = 1;
}

// The SIGIO handler, once.
bool InstallInputHandler() {
  if (g_input_handler_installed) return true;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = OnInput;
  if (sigaction(SIGIO, &sa, nullptr) != 0) return false;
  g_input_handler_installed = true;
  return true;
}
void OnContinue(int) { g_continued = 1; }

void InstallRestoringHandler(std::size_t i) {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_NODEFER;
  sa.sa_sigaction = OnRestoringSignal;
  sigaction(kRestoringSignals[i], &sa, nullptr);
}

}  // namespace

bool IsTerminal(int fd) { return fd >= 0 && isatty(fd) == 1; }

bool EnterRawMode(int fd) {
  // The modes are read once, the first time, to be restored at the end; raw mode
  // is made from them, so after a launched program it is set without reading.
  if (!g_modes_saved || g_modes_fd != fd) {
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) return false;
    if (!g_modes_saved) {
      g_saved_modes = modes;
      g_modes_fd = fd;
      g_modes_saved = 1;
    }
  }
  termios raw = g_saved_modes;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return SetModes(fd, raw);
}

void RestoreModes() {
  StopSignalling();
  if (g_modes_saved) SetModes(g_modes_fd, g_saved_modes);
}

bool SignalInput(int fd) {
  StopInputSignal();
  if (fd < 0) return false;
  if (!InstallInputHandler()) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETOWN, os::OwnProcessId()) != 0 || fcntl(fd, F_SETFL, flags | O_ASYNC) != 0) {
    return false;
  }
  g_input_signalled = 1;  // what came before the switch is looked at once
  g_signalling_fd = fd;
  return true;
}

void StopInputSignal() { StopSignalling(); }

bool SignalSocketInput(int fd) {
  if (fd < 0 || !InstallInputHandler()) return false;
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETOWN, os::OwnProcessId()) == 0 && fcntl(fd, F_SETFL, flags | O_ASYNC) == 0;
}

bool CatchInputSignal() { return InstallInputHandler(); }

bool TakeSocketSignalled() {
  if (!g_socket_signalled) return false;
  g_socket_signalled = 0;
  return true;
}

bool TakeInputSignalled() {
  if (!g_input_signalled) return false;
  g_input_signalled = 0;
  return true;
}

bool WindowSize(int fd, int& columns, int& rows) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  columns = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

bool SameFile(int a, int b) {
  struct stat sa {}, sb {};
  if (a < 0 || b < 0 || fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void InstallTerminalSignals() {
  if (g_installed) return;
  g_installed = true;
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
    sigaction(kRestoringSignals[i], nullptr, &g_previous[i]);
    // An interrupt the door was started with ignored stays ignored.
    g_inherited_ignore[i] = g_previous[i].sa_handler == SIG_IGN && !(g_previous[i].sa_flags & SA_SIGINFO);
    if (!g_inherited_ignore[i]) InstallRestoringHandler(i);
  }
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = OnResize;
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = OnContinue;
  sigaction(SIGCONT, &sa, nullptr);
}

void SetInterruptSignalsIgnored(bool ignored) {
  if (!g_installed) return;
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
    const int sig = kRestoringSignals[i];
    if ((sig != SIGINT && sig != SIGQUIT) || g_inherited_ignore[i]) continue;
    if (ignored) {
      struct sigaction sa {};
      sigemptyset(&sa.sa_mask);
      sa.sa_handler = SIG_IGN;
      sigaction(sig, &sa, nullptr);
    } else {
      InstallRestoringHandler(i);
    }
  }
}

bool TakeResized() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

bool TakeContinued() {
  if (!g_continued) return false;
  g_continued = 0;
  return true;
}

void SetCrashText(int fd, const char* text, std::size_t length) {
  g_crash_length = 0;
  if (length > kCrashTextBytes) length = kCrashTextBytes;
  if (length > 0) std::memcpy(g_crash_text.data(), text, length);
  g_crash_fd = fd;
  g_crash_length = static_cast<std::sig_atomic_t>(length);
}

}  // namespace platform::console::terminal
