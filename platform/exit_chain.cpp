#include "platform/exit_chain.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include <utility>
#include <vector>

#include "platform/process_state.h"

namespace platform {

namespace {

// The chain's state, held in the process state.
ExitChainState& Chain() { return State().exit_chain; }

// Set by the end signals' handlers, which may reach only plain static data: so these
// stay here and not in the process state.
volatile std::sig_atomic_t g_hangup = 0;
volatile std::sig_atomic_t g_terminal_hangup = 0;
volatile std::sig_atomic_t g_terminate = 0;

// The kernel sends SIGHUP itself (SI_KERNEL) when the controlling terminal hangs up;
// a process's kill() says SI_USER, a queued or thread signal its own code.
void OnHangup(int, siginfo_t* info, void*) {
  if (info && info->si_code == SI_KERNEL) {
    g_terminal_hangup = 1;
  } else {
    g_hangup = 1;
  }
}
void OnTerminate(int) { g_terminate = 1; }

}  // namespace

ExitProc ExitProcedure() { return Chain().installed; }
void SetExitProcedure(ExitProc proc) { Chain().installed = proc; }

void AddPlatformCleanup(std::function<void()> cleanup) { Chain().cleanups.push_back(std::move(cleanup)); }

Terminator SetTerminator(Terminator terminator) { return std::exchange(Chain().terminator, std::move(terminator)); }

int HaltCode() { return Chain().exit_code; }

void Halt(int exit_code) {
  ExitChainState& s = Chain();
  // An exit procedure that itself ends the program must not run the chain again.
  if (!s.halting) {
    s.halting = true;
    s.exit_code = exit_code;
    // Take the installed procedure, clear the slot, call it; repeat while procedures
    // reinstall their predecessors.
    while (ExitProc proc = s.installed) {
      s.installed = nullptr;
      proc();
    }
    for (auto it = s.cleanups.rbegin(); it != s.cleanups.rend(); ++it) (*it)();
    s.cleanups.clear();
    s.halting = false;
  }
  if (s.terminator) {
    s.terminator(exit_code);
  }
  std::_Exit(exit_code);
}

void InstallEndSignals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;
  sa.sa_sigaction = OnHangup;
  sigaction(SIGHUP, &sa, nullptr);
  sa.sa_flags = 0;
  sa.sa_handler = OnTerminate;
  sigaction(SIGTERM, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &sa, nullptr);
  // A write beyond a file-size limit fails (EFBIG, a full disk to DOS) instead of
  // ending the program with its files and terminal in a bad state.
  sigaction(SIGXFSZ, &sa, nullptr);
}

bool HangupSignalled() { return g_hangup != 0 || (g_terminal_hangup != 0 && !Chain().caller_on_own_channel); }
bool TerminalHangupSignalled() { return g_terminal_hangup != 0; }
void NoteCallerOnOwnChannel() { Chain().caller_on_own_channel = true; }
bool TerminateSignalled() { return g_terminate != 0; }

void ActOnEndSignals() {
  if (g_terminate) Halt(0);
}

void ResetEndSignals() {
  g_hangup = 0;
  g_terminal_hangup = 0;
  g_terminate = 0;
}

}  // namespace platform
