#include "platform/dos/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/cp437_names.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/drive_map.h"

namespace platform::dos {

namespace {

// Characters that no name in a DOS path may hold (wildcards are judged by the caller).
constexpr const char* kRefusedInPath = "\"<>|:";

bool IsSeparator(std::uint8_t c) { return c == '\\' || c == '/'; }

bool AllowedInPath(std::uint8_t c) { return c >= 0x20 && std::strchr(kRefusedInPath, c) == nullptr; }

// Whether an open directory holds an entry of that name (a symlink counts as itself).
bool Exists(const HostFd& dir, const std::string& name, struct stat& st) {
  return fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The host name for typed found by a case-insensitive scan, else by alias.
// listable as for ListNames.
bool ScanForName(const HostFd& dir, const std::string& typed, std::string& host_name, bool listable) {
  std::vector<std::string> names;
  if (!ListNames(dir, names, listable)) return false;
  bool found = false;
  const std::string folded = DosFoldedName(typed);  // once, not once a name
  for (const std::string& n : names) {
    if (FoldsTo(n, folded) && (!found || n < host_name)) {
      host_name = n;
      found = true;
    }
  }
  if (found || typed.find('~') == std::string::npos) return found;
  const std::vector<std::string> dos = ShortNamesFor(names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (dos[i] == folded) {
      host_name = names[i];
      return true;
    }
  }
  return false;
}

// The target a symlink in an open directory holds; false when it cannot be read.
bool ReadLinkAt(const HostFd& dir, const std::string& name, std::string& target) {
  char buffer[PATH_MAX];
  const ssize_t n = readlinkat(dir.Get(), name.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
  target.assign(buffer, static_cast<std::size_t>(n));
  return true;
}

// Whether real names lead to a directory, asked beneath the drive's root.
bool IsDirectory(char drive, const std::vector<std::string>& real) {
  return static_cast<bool>(OpenReal(drive, real, O_PATH | O_DIRECTORY));
}

// Resolves every part but the last from the path's start; leaves the last to the caller.
// opened as for Realise: the directory reached, when it was opened on the way.
std::uint16_t WalkToLast(const ParsedPath& parsed, Location& at, HostFd* opened = nullptr) {
  at.drive = parsed.drive;
  at.names = parsed.absolute ? std::vector<std::string>{} : DriveOf(parsed.drive)->dir;
  if (std::uint16_t e = Realise(at, opened)) return e;
  if (opened != nullptr && parsed.parts.size() > 1) *opened = HostFd();  // not where the walk ends
  for (std::size_t i = 0; i + 1 < parsed.parts.size(); ++i) {
    if (std::uint16_t e = StepInto(at, parsed.parts[i])) return e;
  }
  return kOk;
}

}  // namespace

std::uint16_t ParseDosPath(const common::Text& path, ParsedPath& out) {
  out = ParsedPath{};
  std::string_view s = path.View();
  if (s.size() >= 2 && s[1] == ':') {
    const char letter = static_cast<char>(common::UpperChar(static_cast<std::uint8_t>(s[0])));
    if (letter < 'A' || letter > 'Z' || DriveOf(letter) == nullptr) return kInvalidDrive;
    out.drive = letter;
    s.remove_prefix(2);
  } else {
    out.drive = Drives().current;
    if (DriveOf(out.drive) == nullptr) return kInvalidDrive;
  }
  if (!s.empty() && IsSeparator(static_cast<std::uint8_t>(s.front()))) {
    out.absolute = true;
    s.remove_prefix(1);
  }
  while (!s.empty()) {
    std::size_t end = 0;
    while (end < s.size() && !IsSeparator(static_cast<std::uint8_t>(s[end]))) {
      if (!AllowedInPath(static_cast<std::uint8_t>(s[end]))) return kPathNotFound;
      ++end;
    }
    if (end == 0) return kPathNotFound;  // two separators in a row
    out.parts.emplace_back(s.substr(0, end));
    if (end == s.size()) break;
    s.remove_prefix(end + 1);
    if (s.empty()) out.trailing_separator = true;
  }
  return kOk;
}

std::string HostPathOf(const Location& at) {
  const Drive* d = DriveOf(at.drive);
  return d ? HostPath(d->root, at.names) : std::string();
}

bool CanonicalPath(const std::string& path, char* out) {
  const HostFd fd(open(path.c_str(), O_PATH | O_CLOEXEC));
  if (!fd) return false;
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd.Get());
  const ssize_t n = readlink(link, out, PATH_MAX - 1);
  if (n > 0 && n < PATH_MAX - 1 && out[0] == '/') {
    out[n] = '\0';
    return true;
  }
  return realpath(path.c_str(), out) != nullptr;
}

HostFd OpenReal(char drive, const std::vector<std::string>& real, int flags, unsigned mode) {
  const Drive* d = DriveOf(drive);
  if (d == nullptr) {
    errno = ENOENT;
    return HostFd();
  }
  if (d->root_dir && *d->root_dir) return OpenBeneathRoot(*d->root_dir, real, flags, mode);
  return OpenBeneath(d->root, real, flags, mode);
}

HostFd OpenLocation(const Location& at, int flags) {
  return OpenReal(at.drive, at.real, flags | O_DIRECTORY);
}

namespace {

// FollowEntry for an entry whose own status (not its link's target's) is st.
Lookup FollowStatedEntry(char drive, const HostFd& dir, const std::vector<std::string>& dir_real,
                         const std::string& name, const struct stat& st, std::vector<std::string>& real) {
  if (!S_ISLNK(st.st_mode)) {
    real = dir_real;
    real.push_back(name);
    return Lookup::kFound;
  }
  // The link's target, read through the open directory, says where to look; the
  // canonical form of it only names entries, which are then opened beneath the
  // root with no link allowed, so a link changed meanwhile fails the use.
  const std::string& root = DriveOf(drive)->root;
  std::string target;
  if (!ReadLinkAt(dir, name, target)) return Lookup::kBrokenLink;
  const std::string from = target.front() == '/' ? target : JoinHost(HostPath(root, dir_real), target);
  char canonical[PATH_MAX];
  if (!CanonicalPath(from, canonical)) return Lookup::kBrokenLink;
  if (!IsInsideRoot(canonical, root)) return Lookup::kEscapes;
  real = NamesBelow(root, canonical);
  return Lookup::kFound;
}

}  // namespace

Lookup FollowEntry(char drive, const HostFd& dir, const std::vector<std::string>& dir_real, const std::string& name,
                   std::vector<std::string>& real) {
  struct stat st {};
  if (fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Lookup::kMissing;
  return FollowStatedEntry(drive, dir, dir_real, name, st, real);
}

namespace {

// The lookup in an open directory: the exact name, its lower case form, then a
// scan; st gets the found entry's own status. listable as for ListNames.
Lookup LookUpIn(const Location& at, const HostFd& dir, bool listable, const std::string& typed,
                std::string& host_name, std::vector<std::string>& real, struct stat& st) {
  if (!dir) return Lookup::kMissing;
  // The status that finds the name is the one followed: one look per name.
  if (Exists(dir, typed, st)) {
    host_name = typed;
  } else if (const std::string lower = LowerName(typed); lower != typed && Exists(dir, lower, st)) {
    host_name = lower;
  } else if (!ScanForName(dir, typed, host_name, listable) || !Exists(dir, host_name, st)) {
    return Lookup::kMissing;
  }
  return FollowStatedEntry(at.drive, dir, at.real, host_name, st, real);
}

}  // namespace

Lookup LookUpEntry(const Location& at, const std::string& typed, std::string& host_name, std::vector<std::string>& real,
                   const HostFd* opened) {
  HostFd own;
  const HostFd* open_dir = opened;
  if (open_dir == nullptr || !*open_dir) {
    own = OpenLocation(at);
    open_dir = &own;
  }
  struct stat st {};
  return LookUpIn(at, *open_dir, false, typed, host_name, real, st);
}

Lookup LookUpHeldEntry(const Location& at, const HostFd& dir, const std::string& typed, std::string& host_name,
                       std::vector<std::string>& real, struct stat& st) {
  return LookUpIn(at, dir, true, typed, host_name, real, st);
}

std::uint16_t Realise(Location& at, HostFd* opened, int open_flags) {
  at.real.clear();
  if (DriveOf(at.drive) == nullptr) return kInvalidDrive;
  // Most often no name on the way is a link: then one open beneath the root, which
  // allows none, shows every name a directory and the real names the names themselves.
  if (HostFd dir = OpenReal(at.drive, at.names, (opened != nullptr ? open_flags : O_PATH) | O_DIRECTORY)) {
    at.real = at.names;
    if (opened != nullptr) *opened = std::move(dir);
    return kOk;
  }
  for (const std::string& name : at.names) {
    const HostFd dir = OpenLocation(at);
    std::vector<std::string> next;
    if (!dir || FollowEntry(at.drive, dir, at.real, name, next) != Lookup::kFound || !IsDirectory(at.drive, next)) {
      at.real.clear();
      return kPathNotFound;
    }
    at.real = std::move(next);
  }
  return kOk;
}

std::uint16_t CurrentLocation(char drive, Location& at, HostFd* opened, int open_flags) {
  const Drive* d = DriveOf(drive);
  if (d == nullptr) return kInvalidDrive;
  at.drive = static_cast<char>(common::UpperChar(static_cast<std::uint8_t>(drive)));
  at.names = d->dir;
  return Realise(at, opened, open_flags);
}

std::uint16_t StepInto(Location& at, const std::string& part) {
  if (part == ".") return kOk;
  if (part == "..") {
    if (AtRoot(at)) return kPathNotFound;  // ".." at a root does not exist
    at.names.pop_back();
    return Realise(at);
  }
  if (HasWildcards(part)) return kPathNotFound;
  std::string name;
  std::vector<std::string> real;
  switch (LookUpEntry(at, part, name, real)) {
    case Lookup::kFound:
      break;
    case Lookup::kEscapes:
      return kAccessDenied;
    default:
      return kPathNotFound;
  }
  if (!IsDirectory(at.drive, real)) return kPathNotFound;
  at.names.push_back(std::move(name));
  at.real = std::move(real);
  return kOk;
}

std::uint16_t LocateTarget(const common::Text& path, Target& target) {
  target = Target{};
  ParsedPath parsed;
  if (std::uint16_t e = ParseDosPath(path, parsed)) return e;
  if (std::uint16_t e = WalkToLast(parsed, target.dir, &target.dir_fd)) return e;
  const std::string last = parsed.parts.empty() ? std::string() : parsed.parts.back();
  if (parsed.parts.empty() || last == "." || last == ".." || parsed.trailing_separator) {
    if (!last.empty()) {
      target.dir_fd = HostFd();  // the step leaves the directory that was open
      if (std::uint16_t e = StepInto(target.dir, last)) return e;
    }
    target.self = true;
    target.exists = true;
    target.host_path = HostPathOf(target.dir);
    target.real = target.dir.real;
    return kOk;
  }
  target.wild = HasWildcards(last);
  switch (target.wild ? Lookup::kMissing : LookUpEntry(target.dir, last, target.name, target.real, &target.dir_fd)) {
    case Lookup::kFound:
      target.exists = true;
      break;
    case Lookup::kMissing:
      target.name = last;
      break;
    case Lookup::kEscapes:
      return kAccessDenied;
    case Lookup::kBrokenLink:
      target.exists = true;
      target.broken_link = true;
      break;
  }
  target.host_path = JoinHost(HostPathOf(target.dir), target.name);
  return kOk;
}

std::uint16_t LocateDirectory(const common::Text& path, Location& at, HostFd* opened) {
  ParsedPath parsed;
  if (std::uint16_t e = ParseDosPath(path, parsed)) return e;
  if (parsed.parts.empty()) return WalkToLast(parsed, at, opened);
  if (std::uint16_t e = WalkToLast(parsed, at)) return e;
  return StepInto(at, parsed.parts.back());
}

std::uint16_t LocatePattern(const common::Text& pattern, Location& dir, std::string& last, HostFd* opened) {
  ParsedPath parsed;
  if (std::uint16_t e = ParseDosPath(pattern, parsed)) return e;
  if (std::uint16_t e = WalkToLast(parsed, dir, opened)) return e;
  last = parsed.parts.empty() || parsed.trailing_separator ? std::string() : parsed.parts.back();
  if (parsed.trailing_separator) {
    if (opened != nullptr) *opened = HostFd();  // the step leaves the directory that was open
    return StepInto(dir, parsed.parts.back());
  }
  return kOk;
}

}  // namespace platform::dos
