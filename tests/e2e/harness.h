// End-to-end harness: starts the real vorlask binary with a pty as the sysop's
// terminal and, for remote sessions, a socket pair or a pty as the caller's
// channel; sends keys on either side and collects what each side receives.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace e2e {

// A temporary directory removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes a file (creating folders on the way) relative to the directory.
  void Write(const std::string& relative, const std::string& contents) const;
  void MakeDir(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  std::string Read(const std::string& relative) const;

 private:
  std::string path_;
};

enum class Caller {
  kNone,        // a local session: no caller channel
  kSocketPair,  // the caller on a socket pair, given as descriptor 3 (VORLASK_PORTS=*=fd:3)
  kPty,         // the caller on a pty as standard input/output; the sysop's pty via VORLASK_CONSOLE
};

struct Options {
  std::vector<std::string> args;             // command-line parameters
  std::map<std::string, std::string> env;    // on top of a clean environment
  std::string working_directory;             // where the door starts
  Caller caller = Caller::kNone;
  bool telnet = false;  // with kSocketPair: the port map says telnet
};

class Door {
 public:
  using Duration = std::chrono::milliseconds;

  Door() = default;
  ~Door();
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // Starts the binary; false when it could not be started.
  bool Start(const Options& options);

  // Keys typed on the sysop's terminal and by the caller.
  void SysopType(const std::string& bytes);
  void CallerType(const std::string& bytes);
  // The caller hangs up (closes its end).
  void CallerHangUp();

  // Everything received so far (reads what is waiting first).
  const std::string& SysopOutput();
  const std::string& CallerOutput();

  // Waits until the side's output contains text; false at the timeout.
  bool WaitSysop(const std::string& text, Duration timeout = Duration(3000));
  bool WaitCaller(const std::string& text, Duration timeout = Duration(3000));

  // Sends a signal to the door.
  void Signal(int signal_number);
  // Waits for the door to end: its exit code, 128 + signal when killed, -1 at the
  // timeout (the door is then killed).
  int WaitExit(Duration timeout = Duration(5000));
  bool Running();

  // The sysop terminal's modes as the door left them (raw or cooked).
  bool SysopTerminalIsCanonical() const;
  pid_t pid() const { return pid_; }

 private:
  void Pump(int wait_ms);
  bool WaitFor(std::string& buffer, const std::string& text, Duration timeout);

  pid_t pid_ = -1;
  int sysop_master_ = -1;
  int caller_fd_ = -1;  // our end of the caller's channel
  std::string sysop_out_;
  std::string caller_out_;
  int exit_status_ = -1;
  bool exited_ = false;
};

// The directory of the built binaries (VORLASK_BUILD_DIR, set by ctest).
std::string BuildDir();
// A DOS text file's lines joined with CR LF, each line ended.
std::string CrLf(const std::vector<std::string>& lines);
// A minimal DOOR.SYS for a caller on COM1 with the given name, minutes and graphics.
std::string DoorSys(const std::string& name, int minutes, const std::string& graphics = "GR",
                    const std::string& port = "COM1:");

}  // namespace e2e
