// The local terminal as an operating-system object: its modes (raw while the door
// runs, the saved ones on every end), its size, and the signals that concern it
// (a resize, a continue after a stop, and the crashes and interrupts after which
// the saved modes must be back before the process goes).
#pragma once

#include <cstddef>

namespace platform::console::terminal {

// Whether fd is a terminal.
bool IsTerminal(int fd);
// Saves fd's modes the first time and puts the terminal in raw mode (again). False
// when fd is not a terminal.
bool EnterRawMode(int fd);
// Puts back the modes saved by EnterRawMode (nothing when none were saved), and
// switches off the input signal.
void RestoreModes();

// Asks the kernel to raise SIGIO whenever fd has input (or hangs up), so that a test
// for a key needs no system call while nothing comes; false when fd cannot signal,
// and then every test must look. One descriptor at a time; the signal is switched
// off again by StopInputSignal, RestoreModes and a crash.
bool SignalInput(int fd);
void StopInputSignal();
// Whether input was signalled since the last call (true once after SignalInput).
bool TakeInputSignalled();
// The same signal for one of the door's own sockets (any number of them), beside the
// terminal's; a signal for either side sets both notes. False when fd cannot signal.
bool SignalSocketInput(int fd);
bool TakeSocketSignalled();
// Catches SIGIO (as SignalInput and SignalSocketInput do) without asking any
// descriptor for it: a signal asked for elsewhere falls back on SIGIO.
bool CatchInputSignal();

// The terminal's size in columns and rows; false when it cannot be told.
bool WindowSize(int fd, int& columns, int& rows);
// Whether two descriptors lead to the same terminal or file.
bool SameFile(int a, int b);

// Installs the handlers, once: resize and continue are noted; a crash (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT) or an interrupt or quit signal restores the saved
// modes, writes the crash text, and lets the signal go on as it would have.
void InstallTerminalSignals();
// While a launched program runs, the door ignores interrupt and quit, as a shell
// does for the program it waits for.
void SetInterruptSignalsIgnored(bool ignored);
// Takes the note of a resize (SIGWINCH) or of a continue after a stop (SIGCONT).
bool TakeResized();
bool TakeContinued();

// What a crash writes on fd after the modes are back (attributes reset, cursor
// shown below the drawn screen); length 0 writes nothing. Copied, at most 64 bytes.
void SetCrashText(int fd, const char* text, std::size_t length);

}  // namespace platform::console::terminal
