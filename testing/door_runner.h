// The one door runner of the tests and benchmarks: starts the real vorlask binary
// with a pty as the sysop's terminal (or, headless, none) and, for remote sessions,
// a socket pair or a pty as the caller's channel; sends keys on either side and
// collects what each side receives. Free of GoogleTest.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorlask_testing {

enum class Caller {
  kNone,              // a local session: no caller channel
  kSocketPair,        // the caller on a socket pair, given as descriptor 3 (VORLASK_PORTS=*=fd:3)
  kPty,               // the caller on a pty as standard input/output; the sysop's pty via VORLASK_CONSOLE
  kHandedOverSocket,  // the caller on a socket pair, given as descriptor caller_descriptor with no
                      // VORLASK_PORTS: the drop file names it (DOOR32.SYS)
};

struct DoorOptions {
  std::vector<std::string> args;           // command-line parameters
  std::map<std::string, std::string> env;  // on top of a clean environment
  std::string working_directory;           // where the door starts
  Caller caller = Caller::kNone;
  bool telnet = false;        // with kSocketPair: the port map says telnet
  int caller_descriptor = 3;  // with kHandedOverSocket: the caller's descriptor in the door (3 to 255)
  bool one_pty = false;       // with kPty: standard error on the caller's pty too and no VORLASK_CONSOLE,
                              // as a BBS that runs the door on one pty
  // Faults and hostile conditions:
  std::uint64_t file_size_limit = 0;  // RLIMIT_FSIZE in bytes for the door and its children; 0: none
  bool unprivileged = false;          // the door runs as nobody (uid and gid 65534)
  bool small_caller_buffers = false;  // with kSocketPair: tiny socket buffers, so a caller that stops
                                      // reading stops the door's output within a few kilobytes
  // The program and the environment the others go on top of:
  std::string binary;  // empty: vorlask in BuildDir()
  std::vector<std::string> base_env = {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "HOME=/tmp", "LANG=C.UTF-8"};
  std::string port_options;  // with kSocketPair: what follows "*=fd:3" in the port map; empty: ",telnet"
                             // or ",raw" as telnet says
  // For measurements (the benchmarks):
  bool headless = false;  // no sysop terminal: the standard streams on /dev/null and no session of the
                          // door's own; the caller's end stays blocking, read with ReceiveCaller, and the
                          // door's memory is not sampled
  int cpu = -1;           // the door pinned to this CPU (see PinToCpu); -1: anywhere
  // For tests that set the door's surroundings up themselves:
  unsigned short sysop_columns = 80;  // the sysop terminal's size
  unsigned short sysop_rows = 25;
  // Descriptors of this process given to the door under the numbers they are kept
  // under here (a standard stream too), once the rest is set up: {2, a pipe's
  // writing end} takes its errors. This process keeps its ends and closes them.
  std::map<int, int> descriptors;
  // Run in the child last, just before the exec: a restriction the test puts on the
  // door (a system call filter, a session of its own). It may end the child with
  // _exit and an exit code of the test's, which WaitExit then gives.
  std::function<void()> before_exec;
};

class DoorRunner {
 public:
  using Duration = std::chrono::milliseconds;

  DoorRunner() = default;
  ~DoorRunner();
  DoorRunner(const DoorRunner&) = delete;
  DoorRunner& operator=(const DoorRunner&) = delete;

  // Starts the binary; false when it could not be started. Returns once the program
  // runs (its exec has happened) or its start has failed.
  bool Start(const DoorOptions& options);
  // When the door was forked, for a measurement from outside.
  std::chrono::steady_clock::time_point ForkedAt() const { return forked_at_; }

  // Keys typed on the sysop's terminal and by the caller.
  void SysopType(const std::string& bytes);
  void CallerType(const std::string& bytes);
  // The caller hangs up (closes its end).
  void CallerHangUp();
  // The sysop's terminal goes away (its window is closed: the pty's master closes).
  void SysopTerminalCloses();
  // The sysop's terminal takes a new size (the kernel tells the program with SIGWINCH).
  void ResizeSysopTerminal(unsigned short columns, unsigned short rows);
  // The caller's terminal stops reading (its bytes stay unread) or reads again.
  void CallerStopsReading() { caller_reading_ = false; }
  void CallerReadsAgain() { caller_reading_ = true; }
  // Sends a large amount of caller input while reading what the door sends, keeping only
  // the last keep_bytes of each side's output; stops early when the door ends or the
  // channel closes. The number of bytes sent.
  std::size_t CallerFlood(const std::string& bytes, std::size_t keep_bytes = 65536);
  // Forgets what both sides have received so far.
  void ForgetOutput();

  // Everything received so far (reads what is waiting first).
  const std::string& SysopOutput();
  const std::string& CallerOutput();
  // How many bytes the caller has received since the start, forgotten ones included.
  std::uint64_t CallerBytesReceived() {
    Pump(0);
    return caller_bytes_;
  }

  // Waits until the side's output contains text; false at the timeout.
  bool WaitSysop(const std::string& text, Duration timeout = Duration(3000));
  bool WaitCaller(const std::string& text, Duration timeout = Duration(3000));
  // Waits until the sysop's output as a whole passes test (a screen read from it);
  // false at the timeout.
  bool WaitSysopUntil(const std::function<bool(const std::string&)>& test, Duration timeout = Duration(3000));

  // Sends a signal to the door.
  void Signal(int signal_number);
  // Waits for the door to end: its exit code, 128 + signal when killed, -1 at the
  // timeout (the door is then killed).
  int WaitExit(Duration timeout = Duration(5000));
  bool Running();

  // The sysop terminal's modes as the door left them (raw or cooked).
  bool SysopTerminalIsCanonical() const;
  pid_t pid() const { return pid_; }

  // The door's peak resident memory in KiB (VmHWM), sampled whenever the harness
  // looks at the door, so the last sample comes just before its end; -1 before any.
  long PeakMemoryKiB() const { return peak_kib_; }
  // After the end: true once no process of the door's session is left (the door is a
  // session leader, so its session holds everything it started, in its own process
  // group or in the groups of the programs it ran); leftovers are reaped as they end.
  // False when some remain at the timeout.
  bool NoProcessLeft(Duration timeout = Duration(1000));
  // Whether some process still holds the door's end of the caller's channel, as the
  // caller's end tells it (the end stays open for the caller while one does); false
  // once the caller has hung up itself, or when there is no caller.
  bool CallerChannelHeld();

  // For a headless door: waits up to wait_ms for the caller's bytes and appends what
  // one read takes to into; false when nothing came or the channel has ended.
  bool ReceiveCaller(std::string& into, int wait_ms);
  // Waits for the door's end without reading anything: its exit code, 128 + signal,
  // or -1 at the timeout (the door left running).
  int Reap(Duration timeout);

 private:
  void Pump(int wait_ms);
  bool WaitFor(std::string& buffer, const std::function<bool(const std::string&)>& test, Duration timeout);
  // Writes all of bytes to fd, reading both sides' output while the door is slow to take
  // them; false when the door ends or the channel closes first.
  bool WriteFully(int fd, const std::string& bytes);
  void Reaped(int status);
  void SampleMemory();
  // Kills and reaps whatever is left of the door's session (a failed test's leftovers).
  void KillSessionLeftovers();

  pid_t pid_ = -1;
  int sysop_master_ = -1;
  int caller_fd_ = -1;  // our end of the caller's channel
  std::string sysop_out_;
  std::string caller_out_;
  std::uint64_t caller_bytes_ = 0;
  int exit_status_ = -1;
  bool exited_ = false;
  bool caller_reading_ = true;
  bool caller_is_socket_ = false;
  bool headless_ = false;
  long peak_kib_ = -1;
  std::chrono::steady_clock::time_point forked_at_{};
};

// The directory of the built binaries (VORLASK_BUILD_DIR, set by ctest).
std::string BuildDir();

// Pins the calling process to one CPU (of those it may use, counted from 0), so that
// the door and its caller each keep a CPU of their own and latency figures do not
// measure the scheduler moving them about. False when there are too few.
bool PinToCpu(int nth);

}  // namespace vorlask_testing
