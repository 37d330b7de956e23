/*
 * Makes a uniquely named folder when a TempDrive is constructed and deletes its whole tree when
 * the object is destroyed. The constructor sets root_ and root_name_ once; the other methods are
 * const and change only the disk, reaching entries by joining relative paths to root_. The
 * destructor and Empty both delete through RemoveTree, which drops filesystem error codes, so
 * cleanup carries on past an entry it cannot change.
 */
#include "testing/temp_drive.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace vorlask_testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMemoryFileSystem = "/dev/shm";

// mkdtemp under base; empty when base takes no new folder.
fs::path MakeUnder(const fs::path& base, std::string_view stem) {
  std::string pattern = base.string();
  pattern.append("/").append(stem).append("-XXXXXX");
  // mkdtemp overwrites the six X's in place, so pattern must be a writable string and afterwards
  // holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  std::error_code ec;
  fs::path made = fs::canonical(pattern, ec);
  return ec ? fs::path(pattern) : made;
}

// Gives the owner every right on p (not through a link), so it can be entered,
// listed and emptied.
void OwnerMayAll(const fs::path& p) {
  std::error_code ec;
  fs::permissions(p, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
}

}  // namespace

void RemoveTree(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(path, ec) && fs::is_directory(path, ec)) {
    // The top folder needs its rights before the iterator is constructed, since that already opens
    // it.
    OwnerMayAll(path);
    // Each folder is opened up as it is met, before the iterator enters it.
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_symlink(ec)) OwnerMayAll(it->path());
    }
  }
  fs::remove_all(path, ec);
}

TempDrive::TempDrive(std::string_view stem, TempBase base) {
  std::error_code ec;
  if (base == TempBase::kMemory && fs::is_directory(kMemoryFileSystem, ec)) root_ = MakeUnder(kMemoryFileSystem, stem);
  // Also reached when the memory base was asked for but is absent or refused a folder.
  if (root_.empty()) root_ = MakeUnder(fs::temp_directory_path(ec), stem);
  if (root_.empty()) throw std::runtime_error("cannot make a temporary folder for " + std::string(stem));
  root_name_ = root_.string();
}

TempDrive::~TempDrive() { RemoveTree(root_); }

void TempDrive::Lay(std::initializer_list<DriveEntry> entries) const {
  for (const DriveEntry& e : entries) {
    // "SUB/" makes a folder and ignores contents; "SUB/A.TXT" makes the file and SUB too.
    if (!e.path.empty() && e.path.back() == '/') {
      MakeDir(e.path);
    } else {
      Write(e.path, e.contents);
    }
  }
}

void TempDrive::Write(std::string_view relative, std::string_view contents, bool executable) const {
  const fs::path p = At(relative);
  fs::create_directories(p.parent_path());
  // The unnamed stream closes at the end of this statement, so the bytes are written out before
  // the permissions change.
  std::ofstream(p, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (executable) fs::permissions(p, fs::perms::owner_exec, fs::perm_options::add);
}

void TempDrive::MakeDir(std::string_view relative) const { fs::create_directories(At(relative)); }

void TempDrive::MakeReadOnly(std::string_view relative) const {
  fs::permissions(At(relative), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

bool TempDrive::Exists(std::string_view relative) const { return fs::exists(At(relative)); }

std::string TempDrive::Read(std::string_view relative) const {
  std::ifstream in(At(relative), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void TempDrive::Empty() const {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(root_, ec)) RemoveTree(e.path());
}

}  // namespace vorlask_testing
