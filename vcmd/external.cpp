/*
 * Finds the host file a command word names and works out what the started program receives: extra
 * environment entries and open descriptors. FindProgram looks up a word with a directory part only
 * there; a bare name is tried without a directory first, then along PATH in order. PATH entries
 * starting with "/" are scanned as host directories, the others go through the DOS drive map, and
 * both routes accept only executable regular files. No state is kept here: PATH and the port list
 * are read from the interpreter on each call.
 */
#include "vcmd/external.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/text.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "vcmd/path_words.h"

namespace vcmd {

namespace dos = platform::dos;
namespace fs = std::filesystem;

namespace {

constexpr int kFirstChannel = 3;  // after the standard streams
constexpr std::string_view kDescriptorChannel = "fd:";
constexpr fs::perms kAnyExecute = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// Whether a host path is an executable regular file.
bool IsProgram(const std::string& host_path) {
  std::error_code ec;
  // Symlinks are followed, so a link to a program counts. One execute bit of any class is enough,
  // so a match may still be one this user cannot run.
  fs::file_status st = fs::status(host_path, ec);
  return !ec && fs::is_regular_file(st) && (st.permissions() & kAnyExecute) != fs::perms::none;
}

// The names a command word may have on disk: itself, then with .COM and .EXE.
std::vector<std::string> Candidates(const std::string& name) {
  std::vector<std::string> names{name};
  // A name with a dot is tried only as typed; "EDIT" gives EDIT, EDIT.com and EDIT.exe, in that
  // order.
  if (name.find('.') == std::string::npos) {
    names.push_back(name + ".com");
    names.push_back(name + ".exe");
  }
  return names;
}

// A program reached by a DOS path (the drive map matches the names).
bool FindByDosPath(const std::string& directory, const std::string& name, std::string& host_path) {
  for (const std::string& candidate : Candidates(name)) {
    common::Text text;
    std::string host;
    if (!ToText(JoinPath(directory, candidate), text) || dos::ResolvePath(text, host) != dos::kOk) continue;
    if (IsProgram(host)) {
      host_path = host;
      return true;
    }
  }
  return false;
}

// A program in a host directory: the exact name first, then any case.
bool FindInHostDirectory(const std::string& directory, const std::string& name, std::string& host_path) {
  // Candidates form the outer loop, so for "edit" a file EDIT wins over an exact edit.com.
  for (const std::string& candidate : Candidates(name)) {
    fs::path exact = fs::path(directory) / candidate;
    if (IsProgram(exact.string())) {
      host_path = exact.string();
      return true;
    }
    std::error_code ec;
    // With ec, an unreadable directory ends the scan instead of throwing, and the next candidate
    // is tried.
    for (auto it = fs::directory_iterator(directory, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::string entry = it->path().filename().string();
      if (dos::SameNameIgnoringCase(entry, candidate) && IsProgram(it->path().string())) {
        host_path = it->path().string();
        return true;
      }
    }
  }
  return false;
}

// Whether the text at i starts a DOS drive ("C:" followed by "\", "/" or the end)
// in a PATH entry that began at start.
bool IsDriveColon(const std::string& path, std::size_t start, std::size_t i) {
  // Only an entry's second character can be a drive colon: "C:\DOS" stays whole, while "/a:/b"
  // splits in two.
  if (i != start + 1) return false;
  char next = i + 1 < path.size() ? path[i + 1] : ';';
  return next == '\\' || next == '/' || next == ';';
}

}  // namespace

std::vector<std::string> SplitSearchPath(const std::string& path) {
  std::vector<std::string> dirs;
  std::size_t start = 0;
  // Running i up to size() closes the last entry. "C:\DOS;/usr/bin:/bin" gives C:\DOS, /usr/bin
  // and /bin.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    bool end = i == path.size() || path[i] == ';' || (path[i] == ':' && !IsDriveColon(path, start, i));
    if (!end) continue;
    // Empty entries are dropped; FindProgram relies on this when it reads dir[0].
    if (i > start) dirs.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return dirs;
}

bool FindProgram(const Interpreter& in, const std::string& word, std::string& host_path) {
  std::string directory, name;
  SplitPath(word, directory, name);
  if (name.empty()) return false;
  if (!directory.empty()) return FindByDosPath(directory, name, host_path);
  if (FindByDosPath("", name, host_path)) return true;
  for (const std::string& dir : SplitSearchPath(Variable(in, "PATH"))) {
    bool found = dir[0] == '/' ? FindInHostDirectory(dir, name, host_path) : FindByDosPath(dir, name, host_path);
    if (found) return true;
  }
  return false;
}

std::vector<std::string> ProgramEnvironment(const Interpreter& in) {
  std::vector<std::string> env = dos::DirectoryEnvironment();
  env.insert(env.end(), in.removed.begin(), in.removed.end());
  return env;
}

// Reads entries of the form name=channel[,more], separated by ";": "COM1=fd:5,x;COM2=tcp" yields
// just the pair (5, 5).
std::vector<std::pair<int, int>> HandedOnChannels(const Interpreter& in) {
  std::vector<std::pair<int, int>> channels;
  const std::string ports = Variable(in, "VORLASK_PORTS");
  std::size_t start = 0;
  while (start <= ports.size()) {
    // Without a further ";" the end is size(), so the last entry is still read and start then
    // passes the loop's limit.
    std::size_t end = std::min(ports.find(';', start), ports.size());
    std::string_view entry = std::string_view(ports).substr(start, end - start);
    std::size_t eq = entry.find('=');
    if (eq != std::string_view::npos) {
      std::string_view channel = entry.substr(eq + 1);
      channel = channel.substr(0, channel.find(','));
      if (channel.substr(0, kDescriptorChannel.size()) == kDescriptorChannel) {
        std::string_view number = channel.substr(kDescriptorChannel.size());
        // Text that is not a number becomes -1 and fails the range test below, as do the standard
        // streams 0 to 2.
        int fd = common::IsNumberText(number) ? common::TextToInt(number) : -1;
        if (fd >= kFirstChannel) channels.emplace_back(fd, fd);
      }
    }
    start = end + 1;
  }
  return channels;
}

}  // namespace vcmd
