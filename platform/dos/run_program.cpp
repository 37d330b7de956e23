// Running a program and waiting for it (the 4B00h service): the program found
// through the drive map, its command tail as words, the door's current drive and
// directories in its environment, /dev/null as its standard streams and the
// released caller channels as extra descriptors (a door program written for the
// hand-over talks to the caller itself). The program leads a process group of its
// own, which ends with it, and is ended at once when the door is told to end or the
// caller hangs up meanwhile; whatever it started is ended when it is done.
#include <sys/stat.h>

#include <algorithm>

#include "platform/dos/dos.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/program_start.h"
#include "platform/fossil/child_channels.h"
#include "platform/os/descendants.h"
#include "platform/os/process.h"
#include "platform/os/process_group.h"
#include "platform/dos/program_rules.h"

namespace platform::dos {

namespace {

constexpr std::size_t kMaxTail = 126;
constexpr int kFirstChannelNumber = 3;  // after the standard streams
constexpr const char* kPortsVariable = "VORLASK_PORTS";

// The words of a command tail, cut at 126 characters, split on blanks.
std::vector<std::string> TailWords(const Text& tail) {
  std::vector<std::string> words;
  const std::string_view s = tail.View().substr(0, kMaxTail);
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (s[pos] == ' ') {
      ++pos;
      continue;
    }
    const std::size_t end = std::min(s.find(' ', pos), s.size());
    words.emplace_back(s.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

// The host program a 4B00h path names: an existing host absolute path as it is
// (checked tells the start that it exists and is no directory), otherwise the path
// through the drive map.
std::uint16_t ProgramPath(const Text& path, std::string& program, bool& checked) {
  if (path.Empty()) return kFileNotFound;
  struct stat st {};
  if (path[0] == '/' && stat(path.Str().c_str(), &st) == 0) {
    program = path.Str();
    checked = !S_ISDIR(st.st_mode);
    return kOk;
  }
  return ResolvePath(path, program, false);
}

}  // namespace

std::uint16_t PrepareStart(const Text& path, const Text& tail, os::SpawnRequest& request) {
  if (std::uint16_t e = ProgramPath(path, request.program, request.program_checked)) return e;
  request.args = TailWords(tail);
  request.env_overrides = DirectoryEnvironment();
  request.jail_ruleset = ProgramJail();
  const Drive* d = DriveOf(CurrentDrive());
  if (d != nullptr) {
    request.working_directory = HostPath(d->root, d->dir);
    // PWD names the folder the program starts in, not the door's own.
    request.env_overrides.push_back("PWD=" + request.working_directory);
  }
  // A program is started with the door's own port map removed: it names
  // descriptors the program does not have.
  request.env_overrides.push_back(std::string(kPortsVariable));
  return kOk;
}

std::uint16_t RunProgram(const Text& path, const Text& tail, int& exit_code) {
  exit_code = 0;
  os::SpawnRequest request;
  if (std::uint16_t e = PrepareStart(path, tail, request)) return e;

  // The door's own port map names descriptors the child does not have: the child
  // gets a map of the released channels only, or none at all.
  std::string ports;
  int number = kFirstChannelNumber;
  for (const fossil::ChildChannel& channel : fossil::ReleasedChannels()) {
    request.inherited.emplace_back(channel.descriptor, number);
    request.hang_up_watch.push_back(channel.descriptor);
    if (!ports.empty()) ports += ';';
    ports += fossil::ChildPortEntry(channel, number);
    ++number;
  }
  request.env_overrides.push_back(ports.empty() ? std::string(kPortsVariable)
                                                : std::string(kPortsVariable) + "=" + ports);
  request.own_group = true;
  request.hung_up = fossil::CheckReleasedChannels;
  const int error = os::SpawnAndWait(request, exit_code);
  os::EndDescendants(os::kGroupEndGraceMs);
  return DosErrorFromErrno(error);
}

}  // namespace platform::dos
