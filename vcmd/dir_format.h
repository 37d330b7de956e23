// The DIR listing as the DOS of the door's design writes it, block by block as the
// directories are found: from the listed entries to the text with nothing of the
// file system, so the layout is tested without one. Every line ends with CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_names.h"
#include "vcmd/output.h"

namespace vcmd {

// A local date and time as DIR shows it.
struct DosStamp {
  int year = 1980;  // full year
  int month = 1;
  int day = 1;
  int hour = 0;  // 0 to 23
  int minute = 0;
};

// The local date and time of a host modification time (seconds since 1970).
DosStamp StampOf(std::int64_t modified);

// One listed entry.
struct DirEntry {
  std::string dos_name;   // "NAME.EXT" upper case ("." and ".." as they are)
  std::string host_name;  // the host's own name; shown after the time when the
                          // DOS name is an alias of it
  bool directory = false;
  std::uint64_t size = 0;
  DosStamp stamp;
};

// The entries of one directory, in the order they are shown.
struct DirBlock {
  std::string directory;  // "C:\DOORS", the root as "C:\"
  std::vector<DirEntry> entries;
};

enum class DirStyle { kLong, kWide, kBare };

// What every part of a listing shows alike: the drive's facts and the form.
struct DirHeading {
  char drive = 'C';
  std::string label;  // empty: "has no label"
  std::uint32_t serial = 0;
  bool recursive = false;  // /S: a header per directory, a total at the end
  DirStyle style = DirStyle::kLong;
};

// Everything a listing shows, for formatting it whole.
struct DirListing : DirHeading {
  // The directory searched first, then (with /S) each directory below it; the
  // first names the directory in the header even when nothing was found.
  std::vector<DirBlock> blocks;
  std::uint64_t free_bytes = 0;
};

// What a listing written block by block has shown so far.
struct DirTally {
  std::size_t blocks_shown = 0;
  std::uint64_t files = 0;  // entries, directories included
  std::uint64_t bytes = 0;  // of the files
};

// Writes one directory's block as soon as it is found: the header before the first
// block shown, a "Directory of" line before each later one (neither in the bare
// style), its entries and its count. A block without entries writes nothing.
void WriteDirBlock(const DirHeading& heading, const DirBlock& block, DirTally& tally, Output& out);

// Writes the listing's end after its last block: with /S the total, then the free
// bytes; when no block had entries, the header naming first_directory (except in
// the bare style) and "File not found".
void WriteDirEnd(const DirHeading& heading, const std::string& first_directory, std::uint64_t free_bytes,
                 const DirTally& tally, Output& out);

// The whole listing text, its blocks and end written as above.
std::string FormatDirListing(const DirListing& listing);

// The number with thousands separators: 54645 gives "54,645".
std::string GroupThousands(std::uint64_t value);

// Host names in listing lines are shown through the DOS layer's SafeName, DOS
// names through its SafeDosName.
using platform::dos::SafeDosName;
using platform::dos::SafeName;

// Whether a listed entry's DOS name is only an alias of its host name (the DOS
// layer's IsAlias), so the host name is shown too.
bool IsAlias(const DirEntry& entry);

}  // namespace vcmd
