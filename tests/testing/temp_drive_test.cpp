#include "testing/temp_drive.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorlask_testing {
namespace {

namespace fs = std::filesystem;

// A drive described in a few lines is there as described, and goes whole at the end:
// a read-only folder holding a read-only file does not stop it, and a link out of the
// drive is removed without touching, or opening up, what it points at.
TEST(TempDriveTest, LaysADescriptionAndLeavesNothingBehind) {
  TempDrive outside("vorlask-temp-outside");
  outside.Write("keep.txt", "mine");
  fs::permissions(outside.At("keep.txt"), fs::perms::owner_read);
  fs::path root;
  {
    TempDrive drive("vorlask-temp-drive");
    root = drive.Root();
    EXPECT_TRUE(root.is_absolute());
    EXPECT_EQ(fs::canonical(root), root);
    drive.Lay({{"DOORS/vorlask.cfg", "A\r\nB\r\n"}, {"EMPTY/", ""}, {"DATA/SUB/x.bin", std::string("\0\xff", 2)}});
    EXPECT_EQ(drive.Read("DOORS/vorlask.cfg"), "A\r\nB\r\n");
    EXPECT_EQ(drive.Read("DATA/SUB/x.bin"), std::string("\0\xff", 2));
    EXPECT_TRUE(fs::is_directory(drive.At("EMPTY")));
    EXPECT_FALSE(drive.Exists("nothing"));

    drive.MakeReadOnly("DATA/SUB/x.bin");
    fs::permissions(drive.At("DATA/SUB"), fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(drive.At("EMPTY"), fs::perms::none);
    fs::create_symlink(outside.At("keep.txt"), drive.At("DATA/out"));
    fs::create_directory_symlink(outside.Root(), drive.At("DATA/outdir"));
  }
  EXPECT_FALSE(fs::exists(root));
  EXPECT_EQ(outside.Read("keep.txt"), "mine");
  EXPECT_EQ(fs::status(outside.At("keep.txt")).permissions(), fs::perms::owner_read);
}

// Emptying keeps the root; two drives of one stem never share a folder; a drive on
// the memory base lies there when the system has one.
TEST(TempDriveTest, EmptiesInPlaceAndPicksItsBase) {
  TempDrive a("vorlask-temp-same");
  TempDrive b("vorlask-temp-same");
  EXPECT_NE(a.Root(), b.Root());
  a.Lay({{"one/two/three", "3"}, {"four", "4"}});
  a.MakeReadOnly("one");
  a.Empty();
  EXPECT_TRUE(fs::is_directory(a.Root()));
  EXPECT_TRUE(fs::is_empty(a.Root()));

  TempDrive memory("vorlask-temp-memory", TempBase::kMemory);
  if (fs::is_directory("/dev/shm")) {
    EXPECT_EQ(memory.Root().parent_path(), fs::canonical("/dev/shm"));
  } else {
    EXPECT_EQ(memory.Root().parent_path(), fs::canonical(fs::temp_directory_path()));
  }
}

}  // namespace
}  // namespace vorlask_testing
