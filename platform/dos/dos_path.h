// DOS paths on the drive map: parsing [X:][\]name\name..., and walking names
// against host directories (case ignored, exact match first, never above a root,
// no symlink that leads out of the drive), each directory opened beneath the
// drive's root so that what was checked is what is used.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/dos/beneath.h"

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

// A directory on a drive: the host names below its root as the path named them
// (a symlink that stays on the drive keeps its own name), and the same directory's
// real names, with every symlink followed, which the host is asked for beneath the
// root so that no link can be swapped in between.
struct Location {
  char drive = 'C';
  std::vector<std::string> names;
  std::vector<std::string> real;
};
std::string HostPathOf(const Location& at);
// Whether a location is its drive's root.
inline bool AtRoot(const Location& at) { return at.names.empty(); }

// Works out the real names of a location from its names, each one checked as
// StepInto checks it; kPathNotFound when one is no longer a directory on the drive.
// opened, when given, gets the location's directory opened with open_flags
// (O_DIRECTORY is added) when the check had it open anyway; it stays empty otherwise.
std::uint16_t Realise(Location& at, HostFd* opened = nullptr, int open_flags = O_PATH);
// The current directory of a drive as a location with its real names; opened and
// open_flags as for Realise.
std::uint16_t CurrentLocation(char drive, Location& at, HostFd* opened = nullptr, int open_flags = O_PATH);
// Opens a location's directory beneath its drive's root (O_DIRECTORY is added).
HostFd OpenLocation(const Location& at, int flags = O_PATH);

// What a name in a host directory turned out to be.
enum class Lookup { kFound, kMissing, kEscapes, kBrokenLink };

// Where the entry name of the open directory dir (whose real names are dir_real)
// leads: its own real names, or for a symlink the real names of what it resolves
// to; kEscapes for a symlink that leads out of the drive, kBrokenLink for one that
// dangles or loops, kMissing when there is no such entry.
Lookup FollowEntry(char drive, const HostFd& dir, const std::vector<std::string>& dir_real, const std::string& name,
                   std::vector<std::string>& real);

// Finds the host name matching typed in a directory: the exact name, then its lower
// case form, then the first case-insensitive match in byte order, then a short
// alias; then follows it as FollowEntry does.
// opened, when it holds a descriptor, is dir already open, and is looked in instead
// of opening dir again.
Lookup LookUpEntry(const Location& dir, const std::string& typed, std::string& host_name,
                   std::vector<std::string>& real, const HostFd* opened = nullptr);

// LookUpEntry in dir, a directory at held open for reading (O_RDONLY): a name
// scan reads dir itself again from its start instead of opening it anew, and st
// gets the status of the entry found (a symlink's own, not its target's).
Lookup LookUpHeldEntry(const Location& at, const HostFd& dir, const std::string& typed, std::string& host_name,
                       std::vector<std::string>& real, struct stat& st);

// Moves one name down (or ".." up) from at; kPathNotFound when there is no such
// directory, kAccessDenied when it would leave the drive.
std::uint16_t StepInto(Location& at, const std::string& part);

// Where a DOS path leads: the directory that holds its last name and that name.
struct Target {
  Location dir;
  std::string name;  // host name when it exists, as typed when not
  bool exists = false;
  bool self = false;              // the path names dir itself (root, ".", "..", trailing "\")
  bool broken_link = false;       // the name is a symlink that dangles or loops
  bool wild = false;              // the last name holds wildcards
  std::string host_path;          // dir's host path plus name (or dir's when self)
  std::vector<std::string> real;  // real names of what an existing target leads to
  HostFd dir_fd;                  // dir opened for lookups (O_PATH) when the lookup had it open, else empty
};

// Resolves every name but the last as a directory and looks the last one up.
std::uint16_t LocateTarget(const common::Text& path, Target& target);
// Resolves the whole path as a directory; opened as for Realise (a path of no
// names past its drive or root, such as C:\ or ".", can hand its directory back).
std::uint16_t LocateDirectory(const common::Text& path, Location& at, HostFd* opened = nullptr);
// Resolves the directory part of a search pattern and hands back its last name;
// opened as for Realise (a pattern in the current directory or a root can hand
// that directory back).
std::uint16_t LocatePattern(const common::Text& pattern, Location& dir, std::string& last, HostFd* opened = nullptr);

// The canonical form of an absolute host path into out (PATH_MAX bytes), as realpath
// gives it; false when the path leads nowhere (missing, a link that dangles or
// loops). The kernel resolves the path in one open and names what it opened, where
// realpath asks about every name on the way; realpath is the fallback without /proc.
bool CanonicalPath(const std::string& path, char* out);

// Opens real names on a drive beneath its root (see OpenBeneath).
HostFd OpenReal(char drive, const std::vector<std::string>& real, int flags, unsigned mode = 0);

}  // namespace platform::dos
