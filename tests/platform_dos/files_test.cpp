// Make, remove and rename directories, delete files, and byte and whole-file
// access, each with its DOS error codes.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos/dos.h"
#include "tests/platform_dos/temp_drives.h"

namespace dos = platform::dos;
using dos_testing::TempDrives;
namespace fs = std::filesystem;

namespace {

// Runs the platform::dos file and directory calls on temporary drives and checks each result
// twice: the DOS error code returned, then the host tree below c_root_ or what a read gives back.
// The fixture adds nothing to TempDrives, which supplies the drive roots, WriteFile and ReadFile.
// Host files get lower-case names while the calls mostly use upper-case DOS paths, so case mapping
// is tested throughout. Steps within a test build on each other, so their order matters.
class FilesTest : public TempDrives {};

TEST_F(FilesTest, MakeDirectoryCreatesLowerCaseNames) {
  EXPECT_EQ(dos::MakeDirectory("NEWDIR"), dos::kOk);
  EXPECT_TRUE(fs::is_directory(c_root_ / "newdir"));
  // Needs the NEWDIR made just above, since a missing parent is an error, as NOPE\X shows below.
  EXPECT_EQ(dos::MakeDirectory("\\NEWDIR\\Sub"), dos::kOk);
  EXPECT_TRUE(fs::is_directory(c_root_ / "newdir" / "sub"));
  WriteFile(c_root_ / "file.txt");
  struct Case {
    const char* path;
    std::uint16_t error;
  } cases[] = {
      {"NEWDIR", dos::kAccessDenied},  {"newdir", dos::kAccessDenied},   {"FILE.TXT", dos::kAccessDenied},
      {"\\", dos::kAccessDenied},      {"NOPE\\X", dos::kPathNotFound},  {"Q:\\X", dos::kInvalidDrive},
      {"BAD*", dos::kPathNotFound},    {" LEAD", dos::kPathNotFound},    {"TRAIL.", dos::kPathNotFound},
      {"FILE.TXT\\X", dos::kPathNotFound},
  };
  // An existing name gives kAccessDenied whether it is a directory or a file. A malformed name, a
  // missing parent or a file used as a parent gives kPathNotFound.
  for (const Case& c : cases) EXPECT_EQ(dos::MakeDirectory(c.path), c.error) << c.path;
}

TEST_F(FilesTest, RemoveDirectoryOnlyWhenEmptyAndNotCurrent) {
  fs::create_directories(c_root_ / "full");
  WriteFile(c_root_ / "full" / "keep.txt");
  fs::create_directories(c_root_ / "empty");
  fs::create_directories(c_root_ / "cur" / "inner");
  fs::create_directories(d_root_ / "dcur");
  WriteFile(c_root_ / "file.txt");
  ASSERT_EQ(dos::ChangeDirectory("\\CUR\\INNER"), dos::kOk);
  // Sets the current directory of D only. Paths without a drive still mean C afterwards, as
  // removing \EMPTY from c_root_ shows.
  ASSERT_EQ(dos::SetCurrentDirectory("D:\\DCUR"), dos::kOk);

  struct Case {
    const char* path;
    std::uint16_t error;
  } cases[] = {
      {"\\FULL", dos::kAccessDenied},        {"\\NOPE", dos::kPathNotFound},
      {"\\FILE.TXT", dos::kPathNotFound},    {"\\", dos::kAccessDenied},
      {".", dos::kCurrentDirectory},         {"\\CUR\\INNER", dos::kCurrentDirectory},
      {"D:\\DCUR", dos::kCurrentDirectory},  {"\\CUR", dos::kCurrentDirectory},
      {"\\EMPTY", dos::kOk},
  };
  // \CUR is not itself current but holds INNER, which is, and that outranks its not being empty:
  // kCurrentDirectory, not kAccessDenied.
  for (const Case& c : cases) EXPECT_EQ(dos::RemoveDirectory(c.path), c.error) << c.path;
  EXPECT_TRUE(fs::exists(c_root_ / "full" / "keep.txt"));
  EXPECT_FALSE(fs::exists(c_root_ / "empty"));
}

TEST_F(FilesTest, DeleteFileRefusesReadOnlyFilesAndDirectories) {
  WriteFile(c_root_ / "gone.txt");
  WriteFile(c_root_ / "ro.txt");
  WriteFile(c_root_ / "a.txt");
  fs::create_directories(c_root_ / "dir");
  // Read-only by its mode bits, even when the door runs as root.
  fs::permissions(c_root_ / "ro.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    const char* path;
    std::uint16_t error;
  } cases[] = {
      {"GONE.TXT", dos::kOk},          {"GONE.TXT", dos::kFileNotFound}, {"RO.TXT", dos::kAccessDenied},
      {"DIR", dos::kAccessDenied},     {"\\", dos::kAccessDenied},       {"NOPE\\A.TXT", dos::kPathNotFound},
      {"*.TXT", dos::kFileNotFound},   {"Q:A.TXT", dos::kInvalidDrive},
  };
  // Row order counts: the first GONE.TXT deletes the file, so the second must find nothing.
  for (const Case& c : cases) EXPECT_EQ(dos::DeleteFile(c.path), c.error) << c.path;
  // A POSIX host lets a file be unlinked whatever its own mode bits, so the refusal has to come
  // from a check of those bits before the delete.
  EXPECT_TRUE(fs::exists(c_root_ / "ro.txt"));
  // Proves that *.TXT was not expanded, since a.txt would have matched it.
  EXPECT_TRUE(fs::exists(c_root_ / "a.txt"));
}

TEST_F(FilesTest, RenameMovesWithinADrive) {
  WriteFile(c_root_ / "a.txt", "A");
  WriteFile(c_root_ / "taken.txt");
  fs::create_directories(c_root_ / "sub");
  fs::create_directories(c_root_ / "here" / "deep");

  EXPECT_EQ(dos::RenameFile("A.TXT", "B.TXT"), dos::kOk);
  EXPECT_EQ(ReadFile(c_root_ / "b.txt"), "A");
  // POSIX rename would silently replace the target, so an existing one must be detected first.
  // B.TXT has to survive this and the next failures, because a later step moves it.
  EXPECT_EQ(dos::RenameFile("B.TXT", "TAKEN.TXT"), dos::kFileExists);
  EXPECT_EQ(dos::RenameFile("NOPE.TXT", "C.TXT"), dos::kFileNotFound);
  EXPECT_EQ(dos::RenameFile("B.TXT", "D:\\B.TXT"), dos::kNotSameDevice);
  EXPECT_EQ(dos::RenameFile("B.TXT", "NOPE\\B.TXT"), dos::kPathNotFound);
  EXPECT_EQ(dos::RenameFile("B.TXT", "SUB\\Moved.TXT"), dos::kOk);
  EXPECT_EQ(ReadFile(c_root_ / "sub" / "moved.txt"), "A");
  EXPECT_EQ(dos::RenameFile("SUB\\MOVED.TXT", "SUB\\moved.txt"), dos::kOk);  // the same entry
  EXPECT_EQ(dos::RenameFile("SUB", "SUB2"), dos::kOk);
  EXPECT_TRUE(fs::is_directory(c_root_ / "sub2"));
  ASSERT_EQ(dos::ChangeDirectory("\\HERE\\DEEP"), dos::kOk);
  // The current directory lies one level below \HERE, and renaming any parent of it would leave
  // its stored path stale.
  EXPECT_EQ(dos::RenameFile("\\HERE", "\\THERE"), dos::kCurrentDirectory);
}

TEST_F(FilesTest, ReadsBytesAndTellsTheTextEnd) {
  std::string big(10000, 'x');
  // Distinct bytes on both sides of offset 4096 make a byte lost, repeated or swapped at that
  // block edge show up in the comparisons.
  big[4095] = 'a';
  big[4096] = 'b';
  WriteFile(c_root_ / "big.bin", big);
  // The literal is split because a hex escape takes every hex digit after it, and c and d are hex
  // digits. The length is 2 + 1 + 2 = 5.
  WriteFile(c_root_ / "text.txt", std::string("ab\x1A" "cd", 5));
  WriteFile(c_root_ / "empty.txt", "");

  dos::File f;
  ASSERT_EQ(f.OpenRead("TEXT.TXT"), dos::kOk);
  EXPECT_FALSE(f.AtTextEnd());
  EXPECT_EQ(f.ReadByte(), 'a');
  EXPECT_EQ(f.ReadByte(), 'b');
  EXPECT_TRUE(f.AtTextEnd());  // the next byte is Ctrl-Z
  // Ctrl-Z ends the text only for AtTextEnd; ReadByte returns it as data and reads on to the real
  // end.
  EXPECT_EQ(f.ReadByte(), 0x1A);
  EXPECT_EQ(f.ReadByte(), 'c');
  EXPECT_EQ(f.ReadByte(), 'd');
  EXPECT_TRUE(f.AtTextEnd());
  EXPECT_EQ(f.ReadByte(), -1);
  EXPECT_EQ(f.Close(), dos::kOk);
  EXPECT_FALSE(f.IsOpen());

  ASSERT_EQ(f.OpenRead("EMPTY.TXT"), dos::kOk);
  EXPECT_TRUE(f.AtTextEnd());
  EXPECT_EQ(f.ReadByte(), -1);

  // EMPTY.TXT was not closed, so OpenRead must also work on a File that is still open.
  ASSERT_EQ(f.OpenRead("big.bin"), dos::kOk);
  std::string read;
  // The int keeps the end mark -1 distinct from a 0xFF byte.
  for (int c; (c = f.ReadByte()) >= 0;) read += static_cast<char>(c);
  EXPECT_EQ(read, big);

  std::string whole;
  EXPECT_EQ(dos::ReadWholeFile("BIG.BIN", whole), dos::kOk);
  EXPECT_EQ(whole, big);
}

TEST_F(FilesTest, OpeningFailsWithDosErrors) {
  fs::create_directories(c_root_ / "dir");
  WriteFile(c_root_ / "ro.txt", "keep");
  fs::permissions(c_root_ / "ro.txt", fs::perms::owner_read);
  // Opening a FIFO for reading normally blocks until a writer appears, so the calls below must
  // refuse it without waiting.
  ASSERT_EQ(mkfifo((c_root_ / "pipe").c_str(), 0666), 0);

  dos::File f;
  std::string whole;
  EXPECT_EQ(f.OpenRead("NOPE.TXT"), dos::kFileNotFound);
  EXPECT_EQ(f.OpenRead("NOPE\\A.TXT"), dos::kPathNotFound);
  EXPECT_EQ(f.OpenRead("DIR"), dos::kAccessDenied);
  EXPECT_EQ(f.OpenRead("PIPE"), dos::kAccessDenied);  // and does not hang
  EXPECT_EQ(dos::ReadWholeFile("PIPE", whole), dos::kAccessDenied);
  EXPECT_EQ(dos::ReadWholeFile("NOPE.TXT", whole), dos::kFileNotFound);
  EXPECT_EQ(f.Create("RO.TXT"), dos::kAccessDenied);
  EXPECT_EQ(ReadFile(c_root_ / "ro.txt"), "keep");
  EXPECT_EQ(f.Create("DIR"), dos::kAccessDenied);
  EXPECT_EQ(f.Create("PIPE"), dos::kAccessDenied);
  EXPECT_EQ(f.Create("A*.TXT"), dos::kPathNotFound);
  EXPECT_EQ(f.Create("Q:\\A.TXT"), dos::kInvalidDrive);
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(FilesTest, CreateWritesAndOverwrites) {
  dos::File f;
  ASSERT_EQ(f.Create("Out.TXT"), dos::kOk);
  const std::string chunk(3000, 'y');
  EXPECT_EQ(f.Write("head"), dos::kOk);
  EXPECT_EQ(f.Write(chunk), dos::kOk);
  EXPECT_EQ(f.Write(chunk), dos::kOk);
  EXPECT_EQ(f.Close(), dos::kOk);
  EXPECT_EQ(ReadFile(c_root_ / "out.txt"), "head" + chunk + chunk);

  // Without truncation, the three new bytes would be followed by the rest of the 6004 written
  // before.
  ASSERT_EQ(f.Create("OUT.TXT"), dos::kOk);  // the existing file, truncated
  EXPECT_EQ(f.Write("new"), dos::kOk);
  EXPECT_EQ(f.Close(), dos::kOk);
  EXPECT_EQ(ReadFile(c_root_ / "out.txt"), "new");
  EXPECT_EQ(fs::directory_iterator(c_root_)->path().filename(), "out.txt");
}

// A full disk, made by a file size limit with SIGXFSZ ignored: the failure shows at
// the write that hands bytes to the host, or at Close for the buffered rest.
TEST_F(FilesTest, AFullDiskIsReported) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {}, old {};
  // The default action of SIGXFSZ kills the process; when ignored, the write fails with an error
  // instead.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  // Copying saved keeps the hard limit unchanged, so the soft limit can be raised again at the
  // end.
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  dos::File big, buffered;
  // Ten writes make 30000 bytes and fit in the 32768-byte buffer; the eleventh makes 33000 and
  // forces a host write past the 1000-byte limit. Sixteen rounds leave some margin.
  std::uint16_t first_failure = dos::kOk;
  ASSERT_EQ(big.Create("BIG.TXT"), dos::kOk);
  // Past the write buffer (32 KiB), so a write itself meets the limit.
  for (int i = 0; i < 16 && first_failure == dos::kOk; ++i) first_failure = big.Write(std::string(3000, 'z'));
  EXPECT_EQ(first_failure, dos::kDiskFull);
  EXPECT_EQ(big.Write("more"), dos::kDiskFull);  // the failure sticks
  EXPECT_EQ(big.Close(), dos::kDiskFull);

  ASSERT_EQ(buffered.Create("SMALL.TXT"), dos::kOk);
  // 1500 bytes fit in the buffer, so Write succeeds, but they exceed the limit once Close flushes
  // them.
  EXPECT_EQ(buffered.Write(std::string(1500, 'z')), dos::kOk);
  EXPECT_EQ(buffered.Close(), dos::kDiskFull);

  // Both settings are process-wide and would affect later tests. The limit goes back first, so the
  // old signal action never meets the small limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
}

}  // namespace
