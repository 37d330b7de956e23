// The drive map, the current drive and directories, and changing them.
#include "platform/dos/drive_map.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"
#include "platform/machine.h"
#include "platform/process_state.h"

namespace platform::dos {

namespace {

// Maps drive letters to host directories and keeps, for each mapped drive, the names of its
// current directory below its root. InitDrives builds the map from "X=/path" entries joined by
// semicolons and picks the start drive from the working directory; Drives builds the default map
// on first use if none was set up before. ApplyInheritedDirectories can then take directories and
// the current drive from the environment, in the form DirectoryEnvironment writes. A change of
// directory is resolved on the host before the drive's names are replaced, and
// FollowCurrentDirectory then moves the process's own working directory to match.
constexpr const char* kDefaultDrives = "C=/";
constexpr const char* kCurrentDriveVariable = "VORLASK_CURDRIVE";
constexpr const char* kCurrentDirVariable = "VORLASK_CURDIR_";
constexpr const char* kNoBeneathResolution =
    "VORLASK_DRIVES: this kernel cannot open paths beneath a drive's root (openat2 needs Linux 5.6 or "
    "later), so the drives cannot be kept safe from symlinks that lead off them";

// The drive map, held in the process state.
DriveMap& RawDrives() { return State().drives; }

// Gives 0 to 25 for a letter in either case ('c' gives 2) and -1 for anything else; callers test
// for -1 before using it as an array index.
int DriveIndex(char letter) {
  const char upper = static_cast<char>(common::UpperChar(static_cast<std::uint8_t>(letter)));
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

// Reads one "X=/path" entry into map; false with a message when it is bad.
bool ParseDriveEntry(std::string_view entry, std::string_view setting, DriveMap& map, std::string& error) {
  const std::string quoted = "\"" + std::string(entry) + "\" in VORLASK_DRIVES=\"" + std::string(setting) + "\"";
  if (entry.empty()) {
    error = "VORLASK_DRIVES: empty entry in \"" + std::string(setting) + "\"";
    return false;
  }
  // The size is tested before entry[1] is read. For "D=/srv/dos" the index is 3 and the path
  // starts at position 2.
  const int index = entry.size() >= 2 && entry[1] == '=' ? DriveIndex(entry[0]) : -1;
  if (index < 0) {
    error = "VORLASK_DRIVES: bad drive letter in " + quoted + " (expected X=/path with X from A to Z)";
    return false;
  }
  Drive& drive = map.drives[static_cast<std::size_t>(index)];
  if (drive.mapped) {
    error = "VORLASK_DRIVES: drive " + std::string(1, static_cast<char>('A' + index)) + " is mapped twice in " + quoted;
    return false;
  }
  const std::string path(entry.substr(2));
  if (path.empty() || path.front() != '/') {
    error = "VORLASK_DRIVES: the directory in " + quoted + " is not an absolute path";
    return false;
  }
  char real[PATH_MAX];
  struct stat st {};
  // The root is stored in its resolved form because IsInsideRoot and NamesBelow compare plain text
  // with paths that are themselves resolved; a root still spelled through a symlink would not
  // match them.
  if (realpath(path.c_str(), real) == nullptr || stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "VORLASK_DRIVES: the directory " + path + " in " + quoted + " does not exist";
    return false;
  }
  drive.mapped = true;
  drive.root = real;
  // OpenReal opens names beneath this descriptor when it is valid and goes by the root's path
  // otherwise, so a failed open here does not refuse the entry.
  drive.root_dir = std::make_shared<const HostFd>(open(real, O_PATH | O_DIRECTORY | O_CLOEXEC));
  return true;
}

// The DOS form of a directory given by its host names below a drive's root:
// "C:\DOORS", the root as "C:\".
Text DirectoryText(char letter, const std::vector<std::string>& names) {
  Text text;
  text += letter;
  text += std::string_view(":\\");
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) text += '\\';
    text += std::string_view(UpperName(names[i]));
  }
  return text;
}

// Finds the directory a path names as function 3Bh finds it: resolved beneath its
// drive's root and open to search; kAccessDenied for one that may not be entered.
// opened, when given, gets the directory as checked (O_PATH), to be entered.
std::uint16_t LocateEnterable(const Text& path, Location& at, HostFd* opened = nullptr) {
  HostFd dir;
  if (std::uint16_t e = LocateDirectory(path, at, &dir)) return e;
  if (!dir) dir = OpenLocation(at);
  if (!dir) return kPathNotFound;
  if (faccessat(dir.Get(), ".", X_OK, 0) != 0) return kAccessDenied;
  if (opened != nullptr) *opened = std::move(dir);
  return kOk;
}

// Takes up one inherited directory ("\doors") for a drive; false when it does not resolve.
bool ApplyInheritedDirectory(char letter, const char* value) {
  Location at;
  const Text path = Text(std::string(1, letter) + ":") + value;
  // Without the leading backslash, "C:doors" would be resolved from the drive's present directory
  // instead of its root.
  if (value[0] != '\\' || LocateDirectory(path, at) != kOk) return false;
  DriveOf(letter)->dir = std::move(at.names);
  return true;
}

}  // namespace

// Expects path to lie inside root, which callers establish first, since the prefix is skipped by
// length and not compared. With root "/srv/dos" the scan starts at 9, so "/srv/dos/games/a" gives
// "games" and "a"; a path equal to the root gives no names.
std::vector<std::string> NamesBelow(const std::string& root, const std::string& path) {
  std::vector<std::string> names;
  std::size_t pos = root == "/" ? 1 : root.size() + 1;
  while (pos < path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    if (end > pos) names.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return names;
}

DriveMap& Drives() {
  DriveMap& map = RawDrives();
  if (!map.initialised) {
    std::string ignored;
    InitDrives(kDefaultDrives, ignored);
    // Set even when InitDrives failed, so that later calls return the map as it stands instead of
    // trying the default again each time.
    map.initialised = true;
  }
  return map;
}

// Points into the live map, so callers change a drive's directory through it; null stands for a
// bad letter as well as an unmapped one.
Drive* DriveOf(char letter) {
  const int index = DriveIndex(letter);
  if (index < 0) return nullptr;
  Drive& d = Drives().drives[static_cast<std::size_t>(index)];
  return d.mapped ? &d : nullptr;
}

std::string JoinHost(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string HostPath(const std::string& root, const std::vector<std::string>& names) {
  std::string path = root;
  for (const std::string& n : names) path = JoinHost(path, n);
  return path;
}

bool IsInsideRoot(const std::string& real, const std::string& root) {
  if (root == "/") return true;
  // The character after the prefix must end a name: "/srv/dosbox" begins with the root "/srv/dos",
  // but its character 8 is 'b' and not '/', so it is outside.
  return real.compare(0, root.size(), root) == 0 && (real.size() == root.size() || real[root.size()] == '/');
}

namespace {

// The current directory of a drive opened to be entered; empty when it has gone.
// The check opens the directory itself when no link is on the way: entered as it is.
HostFd EnterableCurrent(char letter) {
  Location at;
  HostFd dir;
  if (CurrentLocation(letter, at, &dir) == kOk && !dir) dir = OpenLocation(at);
  return dir;
}

// Gives up the deepest names of a drive's current directory until what is left
// exists as a directory on the drive (the root at the last); true when none went.
bool ClimbToExisting(char letter, Drive& d) {
  bool whole = true;
  Location at;
  while (!d.dir.empty() && CurrentLocation(letter, at) != kOk) {
    d.dir.pop_back();
    whole = false;
  }
  return whole;
}

}  // namespace

void FollowCurrentDirectory() {
  DriveMap& map = Drives();
  Drive* d = DriveOf(map.current);
  if (d == nullptr) return;
  HostFd dir = EnterableCurrent(map.current);
  if (!dir || fchdir(dir.Get()) != 0) {
    ClimbToExisting(map.current, *d);
    dir = EnterableCurrent(map.current);
    if (!dir || fchdir(dir.Get()) != 0) {
      d->dir.clear();
      dir = OpenReal(map.current, {}, O_PATH | O_DIRECTORY);
      if (dir) (void)fchdir(dir.Get());
    }
  }
}

bool KeepCurrentDirectory() {
  DriveMap& map = Drives();
  Drive* d = DriveOf(map.current);
  if (d == nullptr) return true;
  // Most often the directory is still there: one open finds it and is entered.
  if (const HostFd dir = EnterableCurrent(map.current); dir && fchdir(dir.Get()) == 0) return true;
  const bool whole = ClimbToExisting(map.current, *d);
  FollowCurrentDirectory();  // the host working directory follows, also to a folder made again
  return whole;
}

std::string DrivesSetting() {
  std::string setting;
  const DriveMap& map = Drives();
  for (int i = 0; i < kDriveCount; ++i) {
    const Drive& d = map.drives[static_cast<std::size_t>(i)];
    if (!d.mapped) continue;
    if (!setting.empty()) setting += ';';
    setting += static_cast<char>('A' + i);
    setting += '=';
    setting += d.root;
  }
  return setting;
}

namespace {

// The start drive of a map: the deepest root that holds cwd; -1 when none does.
int StartDrive(const DriveMap& map, const char* cwd) {
  int start = -1;
  for (int i = 0; i < kDriveCount; ++i) {
    const Drive& d = map.drives[static_cast<std::size_t>(i)];
    if (d.mapped && IsInsideRoot(cwd, d.root) &&
        (start < 0 || d.root.size() > map.drives[static_cast<std::size_t>(start)].root.size())) {
      start = i;
    }
  }
  return start;
}

// The lowest mapped drive, where callers start when the door's folder is outside.
int LowestDrive(const DriveMap& map) {
  for (int i = 0; i < kDriveCount; ++i) {
    if (map.drives[static_cast<std::size_t>(i)].mapped) return i;
  }
  return -1;
}

// Puts the door's own folder view in force (the host as C: at the working directory)
// and sets the callers' map aside, at the root of its lowest drive, until set-up ends.
bool StartOutsideDrives(DriveMap callers, const char* cwd, std::string& error) {
  DriveMap own;
  if (!ParseDriveEntry(kDefaultDrives, kDefaultDrives, own, error)) return false;
  own.drives[static_cast<std::size_t>(DriveIndex('C'))].dir = NamesBelow("/", cwd);
  own.initialised = true;
  callers.current = static_cast<char>('A' + LowestDrive(callers));
  callers.initialised = true;
  State().callers_drives = std::move(callers);
  RawDrives() = std::move(own);
  FollowCurrentDirectory();
  return true;
}

}  // namespace

const DriveMap& CallersDrives() {
  const std::optional<DriveMap>& aside = State().callers_drives;
  return aside ? *aside : Drives();
}

char CallersDriveHolding(const std::string& real) {
  const DriveMap& map = CallersDrives();
  const int index = StartDrive(map, real.c_str());
  return index < 0 ? 0 : static_cast<char>('A' + index);
}

void EndSetUpDrives() {
  std::optional<DriveMap>& aside = State().callers_drives;
  if (!aside) return;
  RawDrives() = std::move(*aside);
  aside.reset();
  FollowCurrentDirectory();
}

bool InitDrives(std::string_view setting, std::string& error, bool door_folder_may_be_outside) {
  const std::string_view effective = setting.empty() ? std::string_view(kDefaultDrives) : setting;
  if (!BeneathResolutionOffered()) {
    error = kNoBeneathResolution;
    return false;
  }
  DriveMap map;
  std::size_t pos = 0;
  while (true) {
    const std::size_t end = effective.find(';', pos);
    const std::string_view entry = effective.substr(pos, end == std::string_view::npos ? end : end - pos);
    if (!ParseDriveEntry(entry, effective, map, error)) return false;
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) {
    error = "VORLASK_DRIVES: the working directory cannot be read";
    return false;
  }
  State().callers_drives.reset();
  // The start drive: the deepest root that holds the working directory.
  const int start = StartDrive(map, cwd);
  if (start < 0 && door_folder_may_be_outside) return StartOutsideDrives(std::move(map), cwd, error);
  if (start < 0) {
    error = "VORLASK_DRIVES: the working directory " + std::string(cwd) + " is outside every mapped drive (" +
            std::string(effective) + ")";
    return false;
  }
  Drive& current = map.drives[static_cast<std::size_t>(start)];
  current.dir = NamesBelow(current.root, cwd);
  map.current = static_cast<char>('A' + start);
  map.initialised = true;
  RawDrives() = std::move(map);
  FollowCurrentDirectory();
  return true;
}

bool ApplyInheritedDirectories() {
  bool all_applied = true;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = std::string(kCurrentDirVariable) + letter;
    const std::optional<std::string> value = FindEnv(name);
    if (!value) continue;
    if (DriveOf(letter) == nullptr || !ApplyInheritedDirectory(letter, value->c_str())) all_applied = false;
  }
  if (const std::optional<std::string> drive = FindEnv(kCurrentDriveVariable)) {
    if (drive->size() != 1 || DriveOf((*drive)[0]) == nullptr) {
      all_applied = false;
    } else {
      Drives().current = static_cast<char>(common::UpperChar(static_cast<std::uint8_t>((*drive)[0])));
    }
  }
  FollowCurrentDirectory();
  return all_applied;
}

std::vector<std::string> DirectoryEnvironment() {
  std::vector<std::string> env;
  env.push_back("VORLASK_DRIVES=" + DrivesSetting());
  env.push_back(std::string(kCurrentDriveVariable) + "=" + CurrentDrive());
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const Drive* d = DriveOf(letter);
    if (d == nullptr) continue;
    std::string dir;
    // Host names are written in their own case, unlike in DirectoryText, so the exact match finds
    // them again. The names "doors" and "lord" give "\doors\lord", and a drive at its root gives
    // "\".
    for (const std::string& n : d->dir) dir += "\\" + n;
    std::string entry = kCurrentDirVariable;
    entry += letter;
    entry += '=';
    entry += dir.empty() ? "\\" : dir;
    env.push_back(std::move(entry));
  }
  return env;
}

char CurrentDrive() { return Drives().current; }

std::uint16_t SelectDrive(char letter) {
  if (DriveOf(letter) == nullptr) return kInvalidDrive;
  Drives().current = static_cast<char>(common::UpperChar(static_cast<std::uint8_t>(letter)));
  FollowCurrentDirectory();
  return kOk;
}

bool DriveMapped(char letter) { return DriveOf(letter) != nullptr; }

std::string DriveRoot(char letter) {
  const Drive* d = DriveOf(letter);
  return d ? d->root : std::string();
}

Text CurrentDirectory() { return CurrentDirectoryOf(CurrentDrive()); }

Text CurrentDirectoryOf(char letter) {
  const char upper = static_cast<char>(common::UpperChar(static_cast<std::uint8_t>(letter)));
  const Drive* d = DriveOf(upper);
  if (d == nullptr) return Text(std::string(1, upper) + ":\\");
  return DirectoryText(upper, d->dir);
}

std::uint16_t CanonicalDirectory(const Text& path, Text& canonical) {
  // An empty path or a bare "D:" is answered from the stored names without asking the host, so it
  // does not show whether that directory still exists.
  if (path.Empty() || (path.Length() == 2 && path[1] == ':')) {
    const char letter = path.Empty() ? CurrentDrive() : static_cast<char>(common::UpperChar(path[0]));
    if (!DriveMapped(letter)) return kInvalidDrive;
    canonical = CurrentDirectoryOf(letter);
    return kOk;
  }
  Location at;
  if (std::uint16_t e = LocateEnterable(path, at)) return e;
  canonical = DirectoryText(at.drive, at.names);
  return kOk;
}

std::uint16_t SetCurrentDirectory(const Text& path) {
  if (path.Empty()) return kPathNotFound;
  Location at;
  HostFd dir;
  if (std::uint16_t e = LocateEnterable(path, at, &dir)) return e;
  DriveOf(at.drive)->dir = std::move(at.names);
  // The host working directory goes into the directory just checked; should that
  // fail, it follows the drive's directory the usual way.
  if (at.drive == CurrentDrive() && fchdir(dir.Get()) != 0) FollowCurrentDirectory();
  return kOk;
}

std::uint16_t ChangeDirectory(const Text& path) {
  if (path.Empty()) return kOk;
  if (path[1] == ':') {
    const char letter = static_cast<char>(common::UpperChar(path[0]));
    // The drive switch comes first and is not undone: if the directory in "D:\GAMES" is then not
    // found, the error is returned with D as the current drive.
    if (SelectDrive(letter) != kOk || CurrentDrive() != letter) return kInvalidDrive;
    if (path.Length() == 2) return kOk;
  }
  return SetCurrentDirectory(path);
}

}  // namespace platform::dos
