// One folder of a directory walk read in a single pass, each entry looked at once.
#include "platform/dos/folder_read.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/dos/dos_names.h"

namespace platform::dos {

namespace {

constexpr std::uint8_t kAttrNeedingAsk = kAttrHidden | kAttrSystem | kAttrDirectory;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
// What a listing shows of an entry's status.
constexpr unsigned kListedFacts = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;

// Whether a name is hidden on the DOS side.
bool HiddenName(const std::string& name) { return !name.empty() && name.front() == '.'; }

// The status of an entry of an open directory, the entry itself (a link not
// followed), as facts and its mode; false when it is gone.
bool EntryStatus(const HostFd& dir, const std::string& name, FindData& data, unsigned& mode) {
  struct statx sx {};
  if (statx(dir.Get(), name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kListedFacts, &sx) != 0) return false;
  mode = sx.stx_mode;
  DescribeHostEntry(sx.stx_mode, sx.stx_size, sx.stx_mtime.tv_sec, HiddenName(name), data);
  return true;
}

// The facts of what real names lead to on the drive, asked beneath its root.
bool RealFacts(char drive, const std::vector<std::string>& real, bool hidden, FindData& data) {
  const HostFd entry = OpenReal(drive, real, O_PATH);
  struct stat st {};
  if (!entry || fstat(entry.Get(), &st) != 0) return false;
  DescribeHostEntry(st.st_mode, static_cast<std::uint64_t>(st.st_size), st.st_mtime, hidden, data);
  return true;
}

// The facts of a link of an open directory that stays on the drive, those of its
// target, and where it leads; false for one that leads off, dangles or loops.
bool LinkFacts(const Location& at, const HostFd& dir, const std::string& name, FindData& data,
               std::vector<std::string>& real) {
  return FollowEntry(at.drive, dir, at.real, name, real) == Lookup::kFound &&
         RealFacts(at.drive, real, HiddenName(name), data);
}

// What one entry of the folder is. A plain file or folder is looked at only when
// its facts are wanted (its type, from the read, says the rest); a link, or an
// entry the read gives no type for, always, and a link's target then too. looked
// tells whether data holds a status; linked whether the entry was a link, real then
// holding where it leads. false for an entry to pass over: gone, or a link that
// leads off the drive, dangles or loops.
bool Examine(const Location& at, const HostFd& dir, const std::string& name, unsigned char type, bool facts_wanted,
             FindData& data, bool& looked, bool& linked, std::vector<std::string>& real) {
  linked = type == DT_LNK;
  looked = linked || facts_wanted || type == DT_UNKNOWN;
  if (linked) return LinkFacts(at, dir, name, data, real);
  if (looked) {
    unsigned mode = 0;
    if (!EntryStatus(dir, name, data, mode)) return false;
    linked = S_ISLNK(mode);  // a file system without types, or an entry swapped meanwhile
    return !linked || LinkFacts(at, dir, name, data, real);
  }
  // The type alone: the write bit is taken as there, since only a status tells.
  DescribeHostEntry(DTTOIF(type) | S_IWUSR, 0, 0, HiddenName(name), data);
  return true;
}

// Adds a "." or ".." entry with a folder's facts, when it matches.
void AddDot(const char* name, FindData data, const std::string& pattern, std::uint8_t attributes,
            std::vector<FindData>& matches) {
  if (!WildcardMatches(pattern, name, name) || !AttributesAllow(data.attributes, attributes)) return;
  data.name = name;
  data.host_name = name;
  matches.push_back(std::move(data));
}

// The facts of the folder holding one below the root, looked up from the drive's root.
bool ParentFacts(const Location& at, FindData& up) {
  Location parent = at;
  parent.names.pop_back();
  return Realise(parent) == kOk && RealFacts(parent.drive, parent.real, false, up);
}

// The "." and ".." entries of a folder below the root, first, as DOS lists them.
void AddDots(const Location& at, const std::string& pattern, std::uint8_t attributes, const FindData* parent,
             FolderContents& out) {
  AddDot(".", out.self, pattern, attributes, out.matches);
  if (!WildcardMatches(pattern, "..", "..")) return;
  FindData up;
  if (parent != nullptr) {
    up = *parent;
  } else if (!ParentFacts(at, up)) {
    return;
  }
  AddDot("..", std::move(up), pattern, attributes, out.matches);
}

// A folder's own facts: those known already, else its open descriptor's status.
bool SelfFacts(const HostFd& dir, const FindData* known, FindData& self) {
  if (known != nullptr) {
    self = *known;
    self.attributes &= static_cast<std::uint8_t>(~kAttrHidden);  // "." is no hidden name
    return true;
  }
  struct stat st {};
  if (fstat(dir.Get(), &st) != 0) return false;
  DescribeHostEntry(st.st_mode, static_cast<std::uint64_t>(st.st_size), st.st_mtime, false, self);
  return true;
}

// A folder found in at under its host and DOS names; real is where it is, facts
// what the read found when it looked at it (nullptr when it did not).
Subfolder SubfolderOf(const Location& at, const std::string& host_name, const std::string& dos_name,
                      std::vector<std::string> real, const FindData* facts) {
  Subfolder sub;
  sub.dos_name = dos_name;
  sub.at.drive = at.drive;
  sub.at.names = at.names;
  sub.at.names.push_back(host_name);
  sub.at.real = std::move(real);
  sub.facts_known = facts != nullptr;
  if (facts != nullptr) sub.facts = *facts;
  return sub;
}

}  // namespace

void DescribeHostEntry(unsigned mode, std::uint64_t size, std::int64_t modified, bool hidden, FindData& out) {
  out.attributes = 0;
  if (S_ISDIR(mode)) {
    out.attributes |= kAttrDirectory;
  } else if (S_ISREG(mode)) {
    out.attributes |= kAttrArchive;
  } else {
    out.attributes |= kAttrSystem;  // devices, pipes and sockets
  }
  if ((mode & kWriteBits) == 0) out.attributes |= kAttrReadOnly;
  if (hidden) out.attributes |= kAttrHidden;
  constexpr std::uint64_t kMaxSize = std::numeric_limits<std::uint32_t>::max();
  out.size = S_ISREG(mode) ? static_cast<std::uint32_t>(std::min(size, kMaxSize)) : 0;
  out.modified = modified;
}

bool AttributesAllow(std::uint8_t entry, std::uint8_t asked) { return (entry & kAttrNeedingAsk & ~asked) == 0; }

std::uint16_t ReadFolder(const Location& at, const std::string& pattern, std::uint8_t attributes, EntryFacts wanted,
                         const KnownFacts& known, FolderContents& out) {
  out = FolderContents{};
  const HostFd dir = OpenLocation(at, O_RDONLY);
  std::vector<std::string> names;
  std::vector<unsigned char> types;
  if (!dir || !ListNamesAndTypes(dir, names, types, true)) return kPathNotFound;
  if (!SelfFacts(dir, known.self, out.self)) return kPathNotFound;
  if (!AtRoot(at)) AddDots(at, pattern, attributes, known.parent, out);

  const std::vector<std::string> dos = ShortNamesFor(names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool matches = WildcardMatches(pattern, dos[i], names[i]);
    // An entry that is neither listed nor possibly a folder is not looked at.
    if (!matches && types[i] != DT_DIR && types[i] != DT_LNK && types[i] != DT_UNKNOWN) continue;
    FindData data;
    bool looked = false, linked = false;
    std::vector<std::string> link_real;
    if (!Examine(at, dir, names[i], types[i], matches && wanted == EntryFacts::kAll, data, looked, linked, link_real))
      continue;
    if ((data.attributes & kAttrDirectory) != 0) {
      std::vector<std::string> real = linked ? std::move(link_real) : at.real;
      if (!linked) real.push_back(names[i]);
      out.subfolders.push_back(SubfolderOf(at, names[i], dos[i], std::move(real), looked ? &data : nullptr));
    }
    if (!matches || !AttributesAllow(data.attributes, attributes)) continue;
    data.name = Text(dos[i]);
    data.host_name = names[i];
    out.matches.push_back(std::move(data));
  }
  return kOk;
}

}  // namespace platform::dos
