// Deleting, opening and creating one name in a held directory: the same results,
// case rules and link rules as the whole-path calls, on the same trees, and the
// directory held on when its path changes.
#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>

#include "platform/dos/dos.h"
#include "tests/platform_dos/temp_drives.h"

namespace dos = platform::dos;
using dos::Text;
using dos_testing::TempDrives;
namespace fs = std::filesystem;

namespace {

class HeldDirectoryTest : public TempDrives {
 protected:
  fs::path Work() const { return c_root_ / "work"; }

  // A fresh C:\WORK as the current directory, with every kind of entry a name
  // may meet: other case, a long name with its alias, read-only, a directory, a
  // pipe, links that stay on the drive, leave it or dangle.
  void MakeTree() {
    fs::remove_all(Work());
    fs::remove_all(c_root_ / "elsewhere");
    fs::create_directories(Work() / "dir");
    fs::create_directories(c_root_ / "elsewhere");
    WriteFile(Work() / "Mixed.Tmp", "mixed");
    WriteFile(Work() / "lower.txt", "lower");
    WriteFile(Work() / "longfilename.txt", "long");
    WriteFile(Work() / "ro.txt", "ro");
    fs::permissions(Work() / "ro.txt", fs::perms::owner_read);
    WriteFile(c_root_ / "elsewhere" / "target.txt", "target");
    WriteFile(c_root_ / "elsewhere" / "ro_target.txt", "ro target");
    fs::permissions(c_root_ / "elsewhere" / "ro_target.txt", fs::perms::owner_read);
    WriteFile(outside_ / "secret.txt", "secret");
    ASSERT_EQ(mkfifo((Work() / "pipe").c_str(), 0666), 0);
    fs::create_symlink("../elsewhere/target.txt", Work() / "link.txt");
    fs::create_symlink("../elsewhere/ro_target.txt", Work() / "rolink.txt");
    fs::create_symlink(outside_ / "secret.txt", Work() / "out.txt");
    fs::create_symlink("nowhere.txt", Work() / "dangling.txt");
    ASSERT_EQ(dos::ChangeDirectory("C:\\WORK"), dos::kOk);
  }

  // Every entry under the drive's root and beside it, with its bytes: what a call
  // changed, wherever it changed it.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> entries;
    for (const fs::path& top : {c_root_, outside_}) {
      for (const auto& e : fs::recursive_directory_iterator(top)) {
        const std::string key = e.path().lexically_relative(base_).string();
        if (e.is_symlink()) {
          entries[key] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
          entries[key] = ReadFile(e.path());
        } else {
          entries[key] = "<other>";
        }
      }
    }
    return entries;
  }
};

// What one call did: its result, what an opened file read or a created one took,
// and the tree afterwards.
struct Outcome {
  std::uint16_t result = 0;
  std::string bytes;
  std::map<std::string, std::string> tree;
};

TEST_F(HeldDirectoryTest, OneNameFollowsTheWholePathRules) {
  const char* names[] = {
      "MIXED.TMP",   "mixed.tmp",  "LOWER.TXT",    "lower.txt",   "LONGFI~1.TXT", "RO.TXT",  "DIR",
      "PIPE",        "LINK.TXT",   "ROLINK.TXT",   "OUT.TXT",     "DANGLING.TXT", "NEW.TXT", "New.Txt",
      "*.TXT",       "NEW?.TXT",   "TRAIL.",       " LEAD",       "A<B",
  };
  using Call = std::function<Outcome(const Text&, const dos::HeldDirectory*)>;
  const std::pair<const char*, Call> calls[] = {
      {"delete",
       [](const Text& name, const dos::HeldDirectory* held) {
         Outcome o;
         o.result = held ? dos::DeleteFileIn(*held, name) : dos::DeleteFile(name);
         return o;
       }},
      {"open",
       [](const Text& name, const dos::HeldDirectory* held) {
         Outcome o;
         dos::File f;
         o.result = held ? f.OpenReadIn(*held, name) : f.OpenRead(name);
         for (int c; f.IsOpen() && (c = f.ReadByte()) >= 0;) o.bytes += static_cast<char>(c);
         return o;
       }},
      {"create",
       [](const Text& name, const dos::HeldDirectory* held) {
         Outcome o;
         dos::File f;
         o.result = held ? f.CreateIn(*held, name, true) : f.Create(name, true);
         if (f.IsOpen()) {
           o.bytes = f.Write("written") == dos::kOk && f.Close() == dos::kOk ? "written" : "failed";
         }
         return o;
       }},
  };
  for (const auto& [what, call] : calls) {
    for (const char* name : names) {
      MakeTree();
      Outcome whole = call(name, nullptr);
      whole.tree = Snapshot();
      MakeTree();
      dos::HeldDirectory held;
      ASSERT_EQ(held.OpenCurrent(), dos::kOk);
      Outcome in_held = call(name, &held);
      in_held.tree = Snapshot();
      EXPECT_EQ(in_held.result, whole.result) << what << " " << name;
      EXPECT_EQ(in_held.bytes, whole.bytes) << what << " " << name;
      EXPECT_EQ(in_held.tree, whole.tree) << what << " " << name;
    }
  }
}

TEST_F(HeldDirectoryTest, OnlyOnePlainNameIsTaken) {
  MakeTree();
  fs::create_directories(Work() / "dir" / "inner");
  WriteFile(Work() / "dir" / "inner.txt");
  dos::HeldDirectory held;
  dos::File f;
  EXPECT_EQ(dos::DeleteFileIn(held, "LOWER.TXT"), dos::kInvalidHandle);  // not open yet
  ASSERT_EQ(held.OpenCurrent(), dos::kOk);
  for (const char* name : {"DIR\\INNER.TXT", "\\WORK\\LOWER.TXT", "C:LOWER.TXT", "..", ".", "DIR\\", ""}) {
    EXPECT_EQ(dos::DeleteFileIn(held, name), dos::kPathNotFound) << name;
    EXPECT_EQ(f.OpenReadIn(held, name), dos::kPathNotFound) << name;
    EXPECT_EQ(f.CreateIn(held, name), dos::kPathNotFound) << name;
  }
  EXPECT_TRUE(fs::exists(Work() / "dir" / "inner.txt"));
  EXPECT_TRUE(fs::exists(Work() / "lower.txt"));
}

// The held directory is the one that was checked: a name swapped for a link to
// somewhere else after the open does not move the calls there.
TEST_F(HeldDirectoryTest, TheCallsStayInTheDirectoryThatWasOpened) {
  MakeTree();
  dos::HeldDirectory held;
  ASSERT_EQ(held.OpenCurrent(), dos::kOk);
  fs::rename(Work(), c_root_ / "moved");
  fs::create_directory_symlink(outside_, Work());
  dos::File f;
  ASSERT_EQ(f.CreateIn(held, "NEW.TXT"), dos::kOk);
  EXPECT_EQ(f.Write("here"), dos::kOk);
  EXPECT_EQ(f.Close(), dos::kOk);
  EXPECT_EQ(ReadFile(c_root_ / "moved" / "new.txt"), "here");
  EXPECT_FALSE(fs::exists(outside_ / "new.txt"));
  EXPECT_EQ(dos::DeleteFileIn(held, "LOWER.TXT"), dos::kOk);
  EXPECT_FALSE(fs::exists(c_root_ / "moved" / "lower.txt"));
}

}  // namespace
