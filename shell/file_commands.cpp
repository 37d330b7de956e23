// The built-in directory commands: CD, MD, DELTREE and the drive change. Each cuts
// its argument out of the normalised line by a fixed count and makes one
// file-system call; names in their messages are shown as text, never as markup.
// Before any command that needs the current directory, a directory removed under
// the node is left for the nearest one that exists.
#include "platform/dos/dos.h"
#include "shell/command_handlers.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr std::size_t kCdWord = 2;       // "CD"
constexpr std::size_t kMdWord = 3;       // "MD "
constexpr std::size_t kDeltreeWord = 8;  // "DELTREE "

// The line without its first count characters.
Text ArgumentAfter(const Text& line, std::size_t count) { return line.Copy(count, Text::kMaxLength); }

// Whether a path begins with a drive letter and a colon.
bool NamesDrive(const Text& path) { return path.Length() >= 2 && path[1] == ':'; }

// CD X: shows that drive's current directory; a drive that is not mapped is named so.
void ShowDriveDirectory(char drive) {
  if (platform::dos::DriveMapped(drive)) {
    ShellWriteWithName("~07", ShownDirectoryOf(drive), "~CR~CR");
  } else {
    ShellWrite("~07Invalid drive specification~CR~CR");
  }
}

// CD to a path: a drive that is not mapped is named so; otherwise the directory
// search, then the change.
void ChangeToPath(const Text& path) {
  if (NamesDrive(path) && !platform::dos::DriveMapped(static_cast<char>(path[0]))) {
    ShellWrite("~07Invalid drive specification~CR~CR");
    return;
  }
  platform::dos::FindData found;
  // A match that is no directory (a plain file, a wildcard) fails the change.
  if (platform::dos::FindFirst(path, platform::dos::kAttrDirectory, found) != platform::dos::kOk ||
      platform::dos::ChangeDirectory(path) != platform::dos::kOk) {
    ShellWrite("~07Invalid directory~CR~CR");
  }
}

// Lines that run without the current directory: nothing, CLS and VER (EXIT is
// taken before).
bool NeedsNoDirectory(const Text& line) { return line.Empty() || line == "CLS" || line == "VER"; }

}  // namespace

// A current directory removed under the node (by another node, the sysop, a
// program): the nearest directory above it that exists becomes current, and the
// caller is told once, as DOS tells of a directory it cannot use; the command is
// not run, and the prompt that follows shows where the node is now.
bool CurrentDirectoryLost(const Text& line) {
  if (NeedsNoDirectory(line) || platform::dos::KeepCurrentDirectory()) return false;
  ShellWrite("~07Invalid directory~CR~CR");
  return true;
}


// CD: shows the current directory (of the current drive, or of the drive named
// alone), or changes it after a directory search.
void ChangeDirCommand(const Text& line) {
  const Text argument = common::Trim(ArgumentAfter(line, kCdWord));
  if (argument.Empty()) {
    ShellWriteWithName("~07", ShownDirectory(), "~CR~CR");
  } else if (argument.Contains(" ")) {
    ShellWrite("~07Too many parameters~CR~CR");
  } else if (argument == "\\") {
    platform::dos::ChangeDirectory(argument);
  } else if (argument.Length() == 2 && NamesDrive(argument)) {
    ShowDriveDirectory(static_cast<char>(argument[0]));
  } else {
    ChangeToPath(argument);
  }
}

// MD: makes one directory.
void MakeDirCommand(const Text& line) {
  const Text argument = ArgumentAfter(line, kMdWord);
  if (platform::dos::MakeDirectory(argument) != platform::dos::kOk) {
    ShellWriteWithName("~07Error creating directory ", argument, "~CR");
  }
  ShellWrite("~CR");
}

// DELTREE: removes one empty directory; when nothing was removed, DOS's words
// say why it may be (the host cannot tell a full folder from a protected one).
void RemoveDirCommand(const Text& line) {
  if (platform::dos::RemoveDirectory(ArgumentAfter(line, kDeltreeWord)) != platform::dos::kOk) {
    ShellWrite("~07Invalid path, not directory,~CRor directory not empty~CR");
  }
  ShellWrite("~CR");
}

// A line such as D: or D:\GAMES: selects the drive, then changes its directory.
void DriveChangeCommand(const Text& line) {
  if (platform::dos::ChangeDirectory(line) != platform::dos::kOk) {
    ShellWrite("~07Invalid drive specification~CR~CR");
  }
}

}  // namespace shell
