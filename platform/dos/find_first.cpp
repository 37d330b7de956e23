// Find-first: the entries of one directory that match a DOS pattern and an
// attribute, with their DOS names and attributes taken from the host.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/folder_read.h"

namespace platform::dos {

namespace {

// Attributes, size and time of an entry as the host has it.
void Describe(const struct stat& st, bool hidden, FindData& out) {
  DescribeHostEntry(st.st_mode, static_cast<std::uint64_t>(st.st_size), st.st_mtime, hidden, out);
}

// The host facts of what real names lead to, asked beneath the drive's root.
bool StatReal(char drive, const std::vector<std::string>& real, struct stat& st) {
  const HostFd entry = OpenReal(drive, real, O_PATH);
  return entry && fstat(entry.Get(), &st) == 0;
}

// The host facts of an entry of an open directory: its own, or for a symlink that
// stays on the drive those of its target; false for one that leads off, dangles
// or loops.
bool EntryFacts(const Location& dir, const HostFd& handle, const std::string& name, struct stat& st) {
  if (fstatat(handle.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISLNK(st.st_mode)) return true;
  std::vector<std::string> real;
  return FollowEntry(dir.drive, handle, dir.real, name, real) == Lookup::kFound && StatReal(dir.drive, real, st);
}

// Adds the "." or ".." entry for a directory when it matches.
void AddDotEntry(const char* name, const Location& dir, const std::string& pattern, std::uint8_t asked,
                 std::vector<FindData>& found) {
  struct stat st {};
  if (!WildcardMatches(pattern, name, name) || !StatReal(dir.drive, dir.real, st)) return;
  FindData data;
  Describe(st, false, data);
  if (!AttributesAllow(data.attributes, asked)) return;
  data.name = name;
  data.host_name = name;
  found.push_back(std::move(data));
}

// The volume label entry, for a search with the volume attribute alone.
std::uint16_t SearchLabel(const Location& dir, const std::string& pattern, std::vector<FindData>& found) {
  const Text label = VolumeLabel(dir.drive);
  if (!AtRoot(dir) || label.Empty() || !WildcardMatches(pattern, label.View(), label.View())) return kFileNotFound;
  FindData data;
  data.attributes = kAttrVolume;
  data.name = label;
  data.host_name = label.Str();
  found.push_back(std::move(data));
  return kOk;
}

// Every match of pattern, or only the first.
std::uint16_t Search(const Text& pattern, std::uint8_t asked, bool first_only, std::vector<FindData>& found) {
  found.clear();
  Location dir;
  std::string last;
  HostFd handle;
  if (std::uint16_t e = LocatePattern(pattern, dir, last, &handle))
    return e == kAccessDenied ? std::uint16_t{kPathNotFound} : e;
  if (last.empty()) return kFileNotFound;
  if (asked == kAttrVolume) return SearchLabel(dir, last, found);

  if (!handle) handle = OpenLocation(dir);
  std::vector<std::string> names;
  if (!handle || !ListNames(handle, names)) return kPathNotFound;

  // A directory below the root lists "." and ".." first, as DOS does; the parent
  // is looked for only when the pattern takes "..".
  if (!AtRoot(dir)) {
    AddDotEntry(".", dir, last, asked, found);
    Location parent = dir;
    parent.names.pop_back();
    if (WildcardMatches(last, "..", "..") && Realise(parent) == kOk) AddDotEntry("..", parent, last, asked, found);
  }
  const std::vector<std::string> dos = ShortNamesFor(names);
  for (std::size_t i = 0; i < names.size() && !(first_only && !found.empty()); ++i) {
    if (!WildcardMatches(last, dos[i], names[i])) continue;
    struct stat st {};
    if (!EntryFacts(dir, handle, names[i], st)) continue;
    FindData data;
    Describe(st, names[i].front() == '.', data);
    if (!AttributesAllow(data.attributes, asked)) continue;
    data.name = Text(dos[i]);
    data.host_name = names[i];
    found.push_back(std::move(data));
  }
  if (!found.empty()) return kOk;
  return HasWildcards(last) ? kNoMoreFiles : kFileNotFound;
}

}  // namespace

std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes, FindData& found) {
  std::vector<FindData> all;
  const std::uint16_t e = Search(pattern, attributes, true, all);
  if (e == kOk) found = std::move(all.front());
  return e;
}

std::uint16_t FindAll(const Text& pattern, std::uint8_t attributes, std::vector<FindData>& found) {
  const std::uint16_t e = Search(pattern, attributes, false, found);
  return e == kNoMoreFiles ? std::uint16_t{kFileNotFound} : e;
}

}  // namespace platform::dos
