#include "platform/dos/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/drive_map.h"

namespace platform::dos {

namespace {

// Characters that no name in a DOS path may hold (wildcards are judged by the caller).
constexpr const char* kRefusedInPath = "\"<>|:";

bool IsSeparator(std::uint8_t c) { return c == '\\' || c == '/'; }

bool AllowedInPath(std::uint8_t c) { return c >= 0x20 && std::strchr(kRefusedInPath, c) == nullptr; }

// The entries of a host directory, "." and ".." left out; false when it cannot be read.
bool ReadNames(const std::string& host_dir, std::vector<std::string>& names) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(host_dir.c_str()), closedir);
  if (!dir) return false;
  while (dirent* e = readdir(dir.get())) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The host name for typed found by a case-insensitive scan, else by alias.
bool ScanForName(const std::string& host_dir, const std::string& typed, std::string& host_name) {
  std::vector<std::string> names;
  if (!ReadNames(host_dir, names)) return false;
  bool found = false;
  for (const std::string& n : names) {
    if (SameNameIgnoringCase(n, typed) && (!found || n < host_name)) {
      host_name = n;
      found = true;
    }
  }
  if (found || typed.find('~') == std::string::npos) return found;
  const std::vector<std::string> dos = ShortNamesFor(names);
  const std::string wanted = UpperName(typed);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (dos[i] == wanted) {
      host_name = names[i];
      return true;
    }
  }
  return false;
}

// Resolves every part but the last from the path's start; leaves the last to the caller.
std::uint16_t WalkToLast(const ParsedPath& parsed, Location& at) {
  at.drive = parsed.drive;
  at.names = parsed.absolute ? std::vector<std::string>{} : DriveOf(parsed.drive)->dir;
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

Lookup CheckEntry(const std::string& root, const std::string& entry_path) {
  struct stat st {};
  if (lstat(entry_path.c_str(), &st) != 0) return Lookup::kMissing;
  if (!S_ISLNK(st.st_mode)) return Lookup::kFound;
  char real[PATH_MAX];
  if (realpath(entry_path.c_str(), real) == nullptr) return Lookup::kBrokenLink;
  return IsInsideRoot(real, root) ? Lookup::kFound : Lookup::kEscapes;
}

Lookup LookUpEntry(const std::string& root, const std::string& host_dir, const std::string& typed,
                   std::string& host_name) {
  if (Exists(JoinHost(host_dir, typed))) {
    host_name = typed;
  } else if (const std::string lower = LowerName(typed); lower != typed && Exists(JoinHost(host_dir, lower))) {
    host_name = lower;
  } else if (!ScanForName(host_dir, typed, host_name)) {
    return Lookup::kMissing;
  }
  return CheckEntry(root, JoinHost(host_dir, host_name));
}

std::uint16_t StepInto(Location& at, const std::string& part) {
  if (part == ".") return kOk;
  if (part == "..") {
    if (AtRoot(at)) return kPathNotFound;  // ".." at a root does not exist
    at.names.pop_back();
    return kOk;
  }
  if (HasWildcards(part)) return kPathNotFound;
  const Drive* d = DriveOf(at.drive);
  const std::string dir = HostPath(d->root, at.names);
  std::string name;
  switch (LookUpEntry(d->root, dir, part, name)) {
    case Lookup::kFound:
      break;
    case Lookup::kEscapes:
      return kAccessDenied;
    default:
      return kPathNotFound;
  }
  struct stat st {};
  if (stat(JoinHost(dir, name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  at.names.push_back(std::move(name));
  return kOk;
}

std::uint16_t LocateTarget(const common::Text& path, Target& target) {
  target = Target{};
  ParsedPath parsed;
  if (std::uint16_t e = ParseDosPath(path, parsed)) return e;
  if (std::uint16_t e = WalkToLast(parsed, target.dir)) return e;
  const std::string last = parsed.parts.empty() ? std::string() : parsed.parts.back();
  if (parsed.parts.empty() || last == "." || last == ".." || parsed.trailing_separator) {
    if (!last.empty()) {
      if (std::uint16_t e = StepInto(target.dir, last)) return e;
    }
    target.self = true;
    target.exists = true;
    target.host_path = HostPathOf(target.dir);
    return kOk;
  }
  target.wild = HasWildcards(last);
  const Drive* d = DriveOf(target.dir.drive);
  const std::string dir = HostPath(d->root, target.dir.names);
  switch (target.wild ? Lookup::kMissing : LookUpEntry(d->root, dir, last, target.name)) {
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
  target.host_path = JoinHost(dir, target.name);
  return kOk;
}

std::uint16_t LocateDirectory(const common::Text& path, Location& at) {
  ParsedPath parsed;
  if (std::uint16_t e = ParseDosPath(path, parsed)) return e;
  if (std::uint16_t e = WalkToLast(parsed, at)) return e;
  return parsed.parts.empty() ? std::uint16_t{kOk} : StepInto(at, parsed.parts.back());
}

std::uint16_t LocatePattern(const common::Text& pattern, Location& dir, std::string& last) {
  ParsedPath parsed;
  if (std::uint16_t e = ParseDosPath(pattern, parsed)) return e;
  if (std::uint16_t e = WalkToLast(parsed, dir)) return e;
  last = parsed.parts.empty() || parsed.trailing_separator ? std::string() : parsed.parts.back();
  if (parsed.trailing_separator) return StepInto(dir, parsed.parts.back());
  return kOk;
}

std::uint16_t DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return kDiskFull;
    case ENOMEM:
      return kNotEnoughMemory;
    case EIO:
      return kGeneralFailure;
    default:  // EACCES, EPERM, EROFS, EEXIST, ENOTEMPTY, EISDIR, EBUSY, ETXTBSY...
      return kAccessDenied;
  }
}

}  // namespace platform::dos
