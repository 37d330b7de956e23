// One folder of a directory walk (DIR /S) read in a single pass: the entries that
// match a DOS pattern and an attribute and the folders below it come from one read
// of the directory, each entry's status is asked at most once, and only where the
// entry type the read gives leaves something the caller wants unknown. Also the
// find-first rules both searches share: an entry's attributes from its host status,
// and which attributes a search must ask for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_path.h"

namespace platform::dos {

// A folder inside the one read, and the DOS name that reaches it from there.
struct Subfolder {
  std::string dos_name;
  Location at;
  bool facts_known = false;  // the read looked at it: facts holds what it found
  FindData facts;
};

// What the caller already knows of a folder it reads, so nothing is looked at twice:
// its own facts (as the read of the folder holding it found them) and those of the
// folder holding it; nullptr where it knows nothing.
struct KnownFacts {
  const FindData* self = nullptr;
  const FindData* parent = nullptr;
};

// What reading one folder gives.
struct FolderContents {
  FindData self;                      // the folder's own facts, as its "." entry shows them
  std::vector<FindData> matches;      // "." and ".." first below the root, then in host order
  std::vector<Subfolder> subfolders;  // every folder in it, links to folders on the drive included, in host order
};

// Which facts of a matching entry the caller wants: all of them, or only those its
// type and name show (directory, archive, system, hidden: no read-only bit, size or
// time), which for plain files and folders needs no status at all.
enum class EntryFacts { kAll, kKindOnly };

// Reads the folder at in one pass; pattern is a last name with DOS wildcards. Its
// "." and ".." entries show what known gives without looking again, its own facts
// otherwise taken from its open descriptor. kPathNotFound when it cannot be read.
std::uint16_t ReadFolder(const Location& at, const std::string& pattern, std::uint8_t attributes, EntryFacts wanted,
                         const KnownFacts& known, FolderContents& out);

// Attributes, size and time of an entry from its host status; hidden for a name
// starting with ".".
void DescribeHostEntry(unsigned mode, std::uint64_t size, std::int64_t modified, bool hidden, FindData& out);

// DOS rule: hidden, system and directory entries are found only when the search's
// attribute asks for them.
bool AttributesAllow(std::uint8_t entry, std::uint8_t asked);

}  // namespace platform::dos
