// A temporary drive for tests, fuzz targets and benchmarks: a fresh folder made
// under a chosen base, files and folders written into it from a short description,
// and everything removed at the end, read-only entries included, also when a test
// has failed. Free of GoogleTest, so the fuzz targets can use it too.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vorlask_testing {

// Where the folder is made: the temporary directory (TMPDIR, else /tmp), or the
// shared-memory file system when the system has one (no disk journal, for a drive
// written many times), else the temporary directory.
enum class TempBase { kTemporary, kMemory };

// One entry of a drive's description: a path below the root with "/" between
// folders; a path ending in "/" is a folder, any other a file holding contents.
struct DriveEntry {
  std::string path;
  std::string contents;
};

class TempDrive {
 public:
  // A new empty folder named stem and a unique suffix, canonical; throws
  // std::runtime_error when none can be made.
  explicit TempDrive(std::string_view stem = "vorlask-test", TempBase base = TempBase::kTemporary);
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  const std::string& RootName() const { return root_name_; }
  // The host path of a path below the root.
  std::filesystem::path At(std::string_view relative) const { return root_ / relative; }

  // Writes the described files and folders, folders on the way made too.
  void Lay(std::initializer_list<DriveEntry> entries) const;
  // Writes a file (making folders on the way), executable for its owner if asked.
  void Write(std::string_view relative, std::string_view contents, bool executable = false) const;
  void MakeDir(std::string_view relative) const;
  // Takes every write permission from an entry.
  void MakeReadOnly(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  // A file's bytes; empty when it cannot be read.
  std::string Read(std::string_view relative) const;
  // Removes everything below the root, the root itself staying.
  void Empty() const;

 private:
  std::filesystem::path root_;
  std::string root_name_;
};

// Removes a tree whole: every folder below it is made writable and searchable for
// its owner first (links are not followed), so read-only entries do not stop it.
void RemoveTree(const std::filesystem::path& path);

}  // namespace vorlask_testing
