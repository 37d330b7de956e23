// Find-first: the entries of one directory that match a DOS pattern and an
// attribute, with their DOS names and attributes taken from the host.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"

namespace platform::dos {

namespace {

constexpr std::uint8_t kAttrNeedingAsk = kAttrHidden | kAttrSystem | kAttrDirectory;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Attributes, size and time of an entry as the host has it.
void Describe(const struct stat& st, bool hidden, FindData& out) {
  out.attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    out.attributes |= kAttrDirectory;
  } else if (S_ISREG(st.st_mode)) {
    out.attributes |= kAttrArchive;
  } else {
    out.attributes |= kAttrSystem;  // devices, pipes and sockets
  }
  if ((st.st_mode & kWriteBits) == 0) out.attributes |= kAttrReadOnly;
  if (hidden) out.attributes |= kAttrHidden;
  constexpr auto kMaxSize = std::numeric_limits<std::uint32_t>::max();
  out.size = S_ISREG(st.st_mode) ? static_cast<std::uint32_t>(std::min<off_t>(st.st_size, kMaxSize)) : 0;
  out.modified = st.st_mtime;
}

// DOS rule: hidden, system and directory entries only when the attribute asks.
bool AttributesAllow(std::uint8_t entry, std::uint8_t asked) {
  return (entry & kAttrNeedingAsk & ~asked) == 0;
}

// Adds the "." or ".." entry for host_dir when it matches.
void AddDotEntry(const char* name, const std::string& host_dir, const std::string& pattern, std::uint8_t asked,
                 std::vector<FindData>& found) {
  struct stat st {};
  if (!WildcardMatches(pattern, name, name) || stat(host_dir.c_str(), &st) != 0) return;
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
  if (std::uint16_t e = LocatePattern(pattern, dir, last)) return e == kAccessDenied ? std::uint16_t{kPathNotFound} : e;
  if (last.empty()) return kFileNotFound;
  if (asked == kAttrVolume) return SearchLabel(dir, last, found);

  const std::string root = DriveOf(dir.drive)->root;
  const std::string host_dir = HostPathOf(dir);
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opendir(host_dir.c_str()), closedir);
  if (!handle) return kPathNotFound;
  std::vector<std::string> names;
  while (dirent* e = readdir(handle.get())) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  handle.reset();

  // A directory below the root lists "." and ".." first, as DOS does.
  if (!AtRoot(dir)) {
    AddDotEntry(".", host_dir, last, asked, found);
    Location parent = dir;
    parent.names.pop_back();
    AddDotEntry("..", HostPathOf(parent), last, asked, found);
  }
  const std::vector<std::string> dos = ShortNamesFor(names);
  for (std::size_t i = 0; i < names.size() && !(first_only && !found.empty()); ++i) {
    if (!WildcardMatches(last, dos[i], names[i])) continue;
    const std::string path = JoinHost(host_dir, names[i]);
    struct stat st {};
    if (CheckEntry(root, path) != Lookup::kFound || stat(path.c_str(), &st) != 0) continue;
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
