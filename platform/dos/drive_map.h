// The drive map at work (its data is platform/drive_table.h): the map in force and
// the callers' map, drives by letter, host paths below a drive's root, and the host
// working directory following the current directory of the current drive.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/beneath.h"
#include "platform/drive_table.h"

namespace platform::dos {

// The process's drive map; set up with the default "C=/" on first use when
// InitDrives has not run.
DriveMap& Drives();
// The drive for a letter in either case; nullptr when it is not mapped.
Drive* DriveOf(char letter);

// The drive map callers get: the one in force, or the one set aside while the door
// reads its own files from a folder outside every drive.
const DriveMap& CallersDrives();
// The letter of the callers' drive whose root holds a canonical host path (the
// deepest), 0 when none does.
char CallersDriveHolding(const std::string& real);

// A host path from a directory and one more name ("/" + name at the host root).
std::string JoinHost(const std::string& dir, const std::string& name);
// The host path of names below a drive root.
std::string HostPath(const std::string& root, const std::vector<std::string>& names);
// The host names from a root down to a canonical path inside it.
std::vector<std::string> NamesBelow(const std::string& root, const std::string& path);
// Whether a canonical host path lies in the drive root (or is it).
bool IsInsideRoot(const std::string& real, const std::string& root);

// Moves the host working directory to the current directory of the current drive,
// opened beneath the drive's root; a current directory that has gone (or is no
// longer a directory on the drive) is given up for the nearest directory above it
// that still exists there, else the drive's root.
void FollowCurrentDirectory();

// The drive map in force as a VORLASK_DRIVES setting ("C=/srv/bbs;D=/srv/files").
std::string DrivesSetting();

}  // namespace platform::dos
