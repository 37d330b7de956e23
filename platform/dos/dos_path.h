// DOS paths on the drive map: parsing [X:][\]name\name..., and walking names
// against host directories (case ignored, exact match first, never above a root,
// no symlink that leads out of the drive).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/text.h"

namespace platform::dos {

struct ParsedPath {
  char drive = 0;                  // upper case, the current drive when none was given
  bool absolute = false;           // starts at the drive's root
  std::vector<std::string> parts;  // the names between separators
  bool trailing_separator = false;
};

// Splits a DOS path ("/" counts as "\"): kInvalidDrive for an unmapped or bad drive,
// kPathNotFound for empty names or characters no path may hold.
std::uint16_t ParseDosPath(const common::Text& path, ParsedPath& out);

// A directory on a drive: host names below its root.
struct Location {
  char drive = 'C';
  std::vector<std::string> names;
};
std::string HostPathOf(const Location& at);
// Whether a location is its drive's root.
inline bool AtRoot(const Location& at) { return at.names.empty(); }

// What a name in a host directory turned out to be.
enum class Lookup { kFound, kMissing, kEscapes, kBrokenLink };

// Finds the host name matching typed in host_dir: the exact name, then its lower
// case form, then the first case-insensitive match in byte order, then a short
// alias. A symlink counts only when it resolves inside the drive root.
Lookup LookUpEntry(const std::string& root, const std::string& host_dir, const std::string& typed,
                   std::string& host_name);
// Whether an existing entry may be used: kFound, or kEscapes / kBrokenLink for a
// symlink that leads out of the drive, dangles or loops.
Lookup CheckEntry(const std::string& root, const std::string& entry_path);

// Moves one name down (or ".." up) from at; kPathNotFound when there is no such
// directory, kAccessDenied when it would leave the drive.
std::uint16_t StepInto(Location& at, const std::string& part);

// Where a DOS path leads: the directory that holds its last name and that name.
struct Target {
  Location dir;
  std::string name;          // host name when it exists, as typed when not
  bool exists = false;
  bool self = false;         // the path names dir itself (root, ".", "..", trailing "\")
  bool broken_link = false;  // the name is a symlink that dangles or loops
  bool wild = false;         // the last name holds wildcards
  std::string host_path;     // dir's host path plus name (or dir's when self)
};

// Resolves every name but the last as a directory and looks the last one up.
std::uint16_t LocateTarget(const common::Text& path, Target& target);
// Resolves the whole path as a directory.
std::uint16_t LocateDirectory(const common::Text& path, Location& at);
// Resolves the directory part of a search pattern and hands back its last name.
std::uint16_t LocatePattern(const common::Text& pattern, Location& dir, std::string& last);

// The DOS error for a host errno.
std::uint16_t DosErrorFromErrno(int err);

}  // namespace platform::dos
