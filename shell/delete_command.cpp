// DEL: one file by its name as typed, or with DOS wildcards every file of one
// directory that matches, folders, hidden and read-only files left alone. A
// pattern that takes every file, and a directory's own name (or "." or "D:"),
// ask first, the answer typed as a line of its own.
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "shell/command_handlers.h"
#include "shell/shell.h"

namespace shell {

namespace {

namespace dos = platform::dos;

constexpr std::size_t kDelWord = 4;  // "DEL "
constexpr std::string_view kEveryFile = "*.*";
// Find-first's attribute for plain files: no folder, hidden or system entry.
constexpr std::uint8_t kPlainFiles = 0;

// What a wildcard DEL did: files deleted, and matches it had to leave.
struct DeleteTally {
  int deleted = 0;
  int refused = 0;
};

// Whether the character ends a path's folder part.
bool EndsFolder(std::uint8_t c) { return c == '\\' || c == ':'; }

// The folder part of a path, with its last "\" or the drive's ":" (empty for a
// name alone).
Text FolderOf(const Text& path) {
  std::size_t cut = 0;
  for (std::size_t i = 0; i < path.Length(); ++i) {
    if (EndsFolder(path[i])) cut = i + 1;
  }
  return path.Copy(0, cut);
}

// Whether the path names a directory as CD would find it ("." and "D:" do; no
// name at all does not).
bool NamesDirectory(const Text& path) {
  Text canonical;
  return !path.Empty() && !dos::HasWildcards(path.View()) && dos::CanonicalDirectory(path, canonical) == dos::kOk;
}

// The pattern of every file in the directory path names.
Text EveryFileIn(const Text& path) {
  if (EndsFolder(path[path.Length() - 1])) return path + kEveryFile;
  return path + "\\" + kEveryFile;
}

// Whether the pattern takes every file of its directory.
bool TakesEveryFile(const Text& pattern) {
  return dos::MatchesEveryName(pattern.Copy(FolderOf(pattern).Length(), Text::kMaxLength).View());
}

// DOS's question before every file of a directory goes, asked again until the
// answer begins with Y or N; true for Y.
bool ConfirmDeleteAll() {
  ShellWrite("~07All files in directory will be deleted!~CR");
  for (;;) {
    ShellWrite("Are you sure (Y/N)?");
    Text answer;
    ReadCommandLine(answer);
    const Text letter = common::UpperText(common::TrimLeft(answer)).Copy(0, 1);
    if (letter == "Y" || letter == "N") return letter == "Y";
  }
}

// Deletes the plain files that match pattern in its one directory, read-only ones
// left; the find's error when nothing matches.
std::uint16_t DeleteMatches(const Text& pattern, DeleteTally& tally) {
  std::vector<dos::FindData> found;
  if (const std::uint16_t error = dos::FindAll(pattern, kPlainFiles, found)) return error;
  const Text folder = FolderOf(pattern);
  for (const dos::FindData& entry : found) {
    const std::string name = dos::ReachingName(entry.name.View(), entry.host_name);
    // A path that would be cut at 255 could name another file: it is left.
    const bool fits = folder.Length() + name.size() <= Text::kMaxLength;
    if ((entry.attributes & dos::kAttrReadOnly) == 0 && fits && dos::DeleteFile(folder + Text(name)) == dos::kOk) {
      ++tally.deleted;
    } else {
      ++tally.refused;
    }
  }
  return dos::kOk;
}

// DEL with a pattern: every match goes, and the caller learns when none could.
void DeletePattern(const Text& pattern) {
  DeleteTally tally;
  if (DeleteMatches(pattern, tally) != dos::kOk) {
    ShellWrite("~07File not found~CR");
  } else if (tally.deleted == 0) {
    ShellWrite("~07Access denied~CR");
  }
  ShellWrite("~CR");
}

// DEL of one name without wildcards, with the one message for every failure.
void DeleteOneFile(const Text& name) {
  if (dos::DeleteFile(name) != dos::kOk) ShellWrite("~07File not found~CR");
  ShellWrite("~CR");
}

}  // namespace

// DEL: a directory's files or a pattern's matches (after the question when that is
// every file), or one file.
void DeleteFileCommand(const Text& line) {
  const Text argument = line.Copy(kDelWord, Text::kMaxLength);
  const Text pattern = NamesDirectory(argument) ? EveryFileIn(argument) : argument;
  if (!dos::HasWildcards(pattern.View())) {
    DeleteOneFile(argument);
  } else if (!TakesEveryFile(pattern) || ConfirmDeleteAll()) {
    DeletePattern(pattern);
  } else {
    ShellWrite("~CR");
  }
}

}  // namespace shell
