// Starting host programs with chosen standard streams and descriptors, for the
// DOS 4B00h service and the command interpreter's pipes and redirections.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::os {

struct SpawnRequest {
  std::string program;                     // host path of the program
  // The starter has just found program, an absolute path, to be an existing entry
  // that is no directory: the start does not ask the host again.
  bool program_checked = false;
  std::vector<std::string> args;           // argv[1..]
  std::vector<std::string> env_overrides;  // "NAME=value" set on top of the environment; "NAME" removes it
  std::string working_directory;           // empty: the door's own
  int stdin_fd = -1;                       // -1: /dev/null
  int stdout_fd = -1;
  int stderr_fd = -1;
  // Further descriptors the child inherits: (door's descriptor, number in the child).
  std::vector<std::pair<int, int>> inherited;
  bool default_signals = true;  // the child starts with default signal handling
  int jail_ruleset = -1;        // a Landlock ruleset the child enters before exec; -1: none
  // With SpawnAndWait: the child leads a process group of its own, which holds the
  // controlling terminal's foreground (when the door's group held it and the
  // terminal is one of the child's descriptors) while it runs, and which is ended
  // as a whole when the child ends or the door must end.
  bool own_group = false;
  // The child leads a session of its own, with stdin_fd (a terminal's slave end) as
  // its controlling terminal; nothing of the door's terminal reaches it.
  bool new_session = false;
  // With own_group: looked at while the child runs; true (the caller has hung up)
  // ends the group as SIGHUP does.
  std::function<bool()> hung_up;
  // With hung_up: the caller's channels, watched for a hang-up (POLLRDHUP) in the
  // same wait as the child's end, so hung_up is asked when one shows something and
  // otherwise once a second rather than every 100 ms.
  std::vector<int> hang_up_watch;
};

// Starts the program and waits for it. 0 and the exit code (128 + signal for a
// program killed by a signal), or the host's errno when it could not start (the
// DOS layer's DosErrorFromErrno turns it into a DOS error). Every child is killed
// when the process that started it dies. SIGHUP and SIGTERM that the door's end
// signal handlers note (also one noted just before the wait) are passed on to the
// child, or, with own_group, end its whole group: SIGHUP, then SIGKILL after a
// short grace.
int SpawnAndWait(const SpawnRequest& request, int& exit_code);

// This process's id, asked of the host once: a child that fork makes asks again.
int OwnProcessId();

// Starts the program without waiting, in the caller's process group (or a group of
// its own, without the terminal's foreground, with own_group); the child's id, or
// -1 with error set to the host's errno.
int Spawn(const SpawnRequest& request, int& error);
// Waits for a child started by Spawn; its exit code as SpawnAndWait gives it.
int WaitChild(int pid);

// Descriptor helpers for redirections and pipes; -1 on failure.
int OpenForReading(const std::string& host_path);
int OpenForWriting(const std::string& host_path, bool append);
bool MakePipe(int& read_end, int& write_end);
void CloseDescriptor(int fd);
// Writes all of bytes; false on an error (EINTR is tried again).
bool WriteAll(int fd, std::string_view bytes);

}  // namespace platform::os
