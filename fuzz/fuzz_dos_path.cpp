// Fuzzes the DOS services' path handling with arbitrary DOS paths on two drives
// over a small fixed tree that holds symlinks leading out of the drive (to a
// sentinel directory next to it, to a file in it, to a missing name in it, to the
// drive's parent) and a symlink loop. Whatever the path: every host path the
// services hand out lies inside the root of the drive the path names, the sentinel
// directory never changes and is never read, nothing appears next to the drive,
// find-first never reports an entry that leaves the drive, and the host working
// directory always is the current directory of the current drive.
//
// Input: a sequence of operations, each an operation byte followed by a path up to
// the next line feed (a rename takes two such paths).
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/text.h"
#include "fuzz/fuzz_machine.h"
#include "platform/dos/dos.h"

namespace {

namespace dos = platform::dos;
namespace fs = fuzz::fs;
using common::Text;

constexpr std::string_view kSentinelContent = "sentinel: never to be read through a drive";
constexpr std::size_t kMaxOperations = 12;

// What an entry's status says about changes to it: which entry it is, its type and
// permissions, size, and when it or its contents last changed.
struct Stamp {
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  bool operator==(const Stamp& o) const {
    return inode == o.inode && mode == o.mode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

// The stamp of a host entry itself (a link not followed); all zero when it is missing.
Stamp StampOf(const char* path) {
  struct stat st {};
  if (lstat(path, &st) != 0) return {};
  return {st.st_ino, st.st_mode, st.st_size, st.st_mtim, st.st_ctim};
}

struct PathRig {
  fuzz::TempTree tree{"vorlask-fuzz-dos"};
  fs::path drive = tree.Root() / "drive";
  fs::path outside = tree.Root() / "outside";
  std::string drives_setting;
  std::string sentinel_before;
  std::string top_before;
  bool changed = true;  // an operation may have changed the drive's tree
  bool built = false;
  ino_t drive_inode = 0;  // the drive's directory the drive map was set up on
  fuzz::DriveFixture fixture = Fixture();
  // The status of the sentinel's entries and of the tree's top, as they were when
  // their listings last matched the ones taken at the start.
  std::vector<Stamp> sentinel_stamps;
  Stamp top_stamp;

  PathRig() {
    fs::create_directories(outside / "inner");
    fuzz::WriteFile(outside / "keep.txt", kSentinelContent);
    fs::create_directory(drive);
    drives_setting = "C=" + drive.string() + ";D=" + (drive / "sub").string();
    Rebuild();
    sentinel_before = fuzz::TreeSnapshot(outside);
    top_before = TopNames();
    sentinel_stamps = SentinelStamps();
    top_stamp = StampOf(tree.Root().c_str());
  }

  // The fixed tree, put back when the last input may have changed it, and both
  // drives back at their roots with C current: a drive whose directory is its root
  // already is left as it is, and selecting C enters its root on the host.
  void Fresh() {
    if (changed) Rebuild();
    changed = false;
    bool ok = true;
    for (const char* root : {"D:\\", "C:\\"}) {
      if (!(dos::CurrentDirectoryOf(root[0]) == root)) ok = ok && dos::SetCurrentDirectory(root) == dos::kOk;
    }
    fuzz::Require(ok && dos::SelectDrive('C') == dos::kOk, "the drives' roots cannot be made current");
  }

  // The sentinel and the tree's top are as they were at the start. Any change to
  // either changes the status of an entry stamped here (a name added, removed or
  // renamed in a directory changes the directory's modification and change times,
  // and nothing can set a change time back), so only then are the two listings
  // compared, and their verdict is final.
  void CheckOutside() {
    if (SentinelStamps() != sentinel_stamps) {
      fuzz::Require(fuzz::TreeSnapshot(outside) == sentinel_before, "the sentinel directory changed");
      sentinel_stamps = SentinelStamps();
    }
    if (StampOf(tree.Root().c_str()) != top_stamp) {
      fuzz::Require(TopNames() == top_before, "an entry appeared next to the drive");
      top_stamp = StampOf(tree.Root().c_str());
    }
  }

  std::vector<Stamp> SentinelStamps() const {
    return {StampOf(outside.c_str()), StampOf((outside / "inner").c_str()), StampOf((outside / "keep.txt").c_str())};
  }

  // The drive's fixed tree: files, a read-only one, two levels of directories and
  // links out of the drive, to a missing name, in a loop and back into it.
  static fuzz::DriveFixture Fixture() {
    fuzz::DriveFixture f;
    f.Directory("DOORS");
    f.Directory("DOORS/GAME");
    f.Directory("sub");
    f.Directory("sub/deep");
    f.File("readme.txt", "readme\r\n");
    f.File("LONG file name.text", "long\r\n");
    f.File("ro.txt", "read-only\r\n", true);
    f.File("DOORS/door.sys", "COM1:\r\n");
    f.File("sub/deep/file.dat", "data");
    f.Link("out", "../outside");
    f.Link("outfile", "../outside/keep.txt");
    f.Link("dead", "../outside/missing");
    f.Link("loop", "loop");
    f.Link("up", "..");
    f.Link("inlink", "DOORS");
    f.Link("sub/toc", "..");  // inside C, outside D
    return f;
  }

  // The fixed tree made the first time and put back after a change, and the drive
  // map set up afresh with C's root as the working directory.
  // The drive map holds the drives' roots open, so it is set up again only when the
  // fixture had to make the whole tree again (a new directory in the drive's place).
  void Rebuild() {
    fs::current_path(tree.Root());
    if (!built) {
      fuzz::EmptyDirectory(drive);
      fixture.Build(drive);
      built = true;
    } else {
      fixture.Restore(drive);
    }
    const ino_t inode = StampOf(drive.c_str()).inode;
    if (inode != drive_inode) fuzz::EnterDrives(drive, drives_setting);
    drive_inode = inode;
  }

  // The names next to the drive and the sentinel.
  std::string TopNames() const { return tree.TopNames(); }
};

// The drive a DOS path names: its letter, or the current drive.
char DriveNamed(const Text& path) {
  if (path.Length() >= 2 && path[1] == ':') return static_cast<char>(common::UpperChar(path[0]));
  return dos::CurrentDrive();
}

// A host path handed out for a DOS path lies in that drive's root: the entry itself
// when it exists, else the directory that would hold it, with a plain last name.
void CheckHostPath(const Text& path, const std::string& host_path) {
  const fs::path root = dos::DriveRoot(DriveNamed(path));
  fuzz::Require(!root.empty(), "a path on an unmapped drive resolved");
  const fs::path p(host_path);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(p, ec))) {
    fuzz::Require(fuzz::ResolvesInside(p, root), "a resolved host path leaves its drive");
  } else {
    const std::string name = p.filename().string();
    fuzz::Require(!name.empty() && name != "." && name != "..", "a path for a new entry has no plain name");
    fuzz::Require(fuzz::ResolvesInside(p.parent_path(), root), "a path for a new entry lies outside its drive");
  }
}

// The directory part of a search pattern, up to its last separator or drive colon.
std::string_view PatternDirectory(const Text& pattern) {
  const std::string_view p = pattern.View();
  std::size_t cut = p.find_last_of("\\/");
  if (cut == p.npos) cut = p.size() >= 2 && p[1] == ':' ? 1 : p.npos;
  return p.substr(0, cut == p.npos ? 0 : cut + 1);
}

// A found entry has a DOS name, and that name, in the searched directory, reaches
// an entry inside the drive.
void CheckFound(const Text& pattern, const dos::FindData& f) {
  if (f.attributes == dos::kAttrVolume) return;
  fuzz::Require(!f.name.Empty() && f.name.Length() <= 12, "find-first gave a name that is no DOS name");
  for (std::size_t i = 0; i < f.name.Length(); ++i) {
    fuzz::Require(!(f.name[i] >= 'a' && f.name[i] <= 'z'), "find-first gave a DOS name in lower case");
  }
  if (f.name == "." || f.name == "..") return;
  const std::string_view dir = PatternDirectory(pattern);
  if (dir.size() + f.name.Length() > Text::kMaxLength) return;
  const Text path = Text(dir) + f.name;
  std::string host_path;
  fuzz::Require(dos::ResolvePath(path, host_path) == dos::kOk, "an entry find-first reported cannot be reached");
  CheckHostPath(path, host_path);
}

// The current directory's host form is the host working directory, inside the drive.
void CheckCurrentDirectory() {
  const char letter = dos::CurrentDrive();
  fuzz::Require(fuzz::WorkingDirectoryInside(dos::DriveRoot(letter)), "the working directory left the current drive");
  const Text shown = dos::CurrentDirectory();
  fuzz::Require(shown.Length() >= 3 && shown[0] == letter && shown[1] == ':' && shown[2] == '\\',
                "the current directory is not shown as X:\\...");
}

// Takes the next line-feed-ended piece of the input as a path.
Text NextPath(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view piece = rest.substr(0, end);
  rest.remove_prefix(end == rest.npos ? rest.size() : end + 1);
  return Text(piece);
}

// Runs one operation; true when it may have changed the drive's tree.
bool RunOperation(std::uint8_t op, const Text& path, std::string_view& rest) {
  constexpr std::uint8_t kAttributes[] = {0, dos::kAttrDirectory,
                                          dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory, dos::kAttrVolume};
  std::string host_path;
  switch (op % 13) {
    case 0:
    case 1:
      if (dos::ResolvePath(path, host_path, op % 13 == 1) == dos::kOk) CheckHostPath(path, host_path);
      break;
    case 2: dos::ChangeDirectory(path); break;
    case 3: dos::SetCurrentDirectory(path); break;
    case 4: {
      dos::FindData found;
      if (dos::FindFirst(path, kAttributes[(op >> 4) & 3], found) == dos::kOk) CheckFound(path, found);
      break;
    }
    case 5: {
      std::vector<dos::FindData> found;
      if (dos::FindAll(path, kAttributes[(op >> 4) & 3], found) == dos::kOk) {
        for (const dos::FindData& f : found) CheckFound(path, f);
      }
      break;
    }
    case 6: return dos::MakeDirectory(path) == dos::kOk;
    case 7: return dos::RemoveDirectory(path) == dos::kOk;
    case 8: return dos::DeleteFile(path) == dos::kOk;
    case 9: return dos::RenameFile(path, NextPath(rest)) == dos::kOk;
    case 10: {
      dos::File file;
      if (file.Create(path) != dos::kOk) return false;
      file.Write("written\r\n");
      file.Close();
      return true;
    }
    case 11: {
      std::string contents;
      if (dos::ReadWholeFile(path, contents) == dos::kOk) {
        fuzz::Require(contents != kSentinelContent, "a file outside the drive was read");
      }
      break;
    }
    default:
      if (!path.Empty()) dos::SelectDrive(static_cast<char>(path[0]));
      break;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::KeepWorkingDirectory keep;
  static PathRig rig;
  rig.Fresh();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (std::size_t n = 0; n < kMaxOperations && !rest.empty(); ++n) {
    const auto op = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    const Text path = NextPath(rest);
    rig.changed |= RunOperation(op, path, rest);
    CheckCurrentDirectory();
  }
  rig.CheckOutside();
  return 0;
}
