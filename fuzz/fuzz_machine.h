// The in-memory machine the door-level fuzz targets run on: the shared one
// (testing/memory_machine.h) with the real 80 x 25 screen model between two guard
// areas, in a fresh process state; a temporary directory tree for a drive, built
// once a process, and a fixture that puts a drive's fixed tree back after an input
// by undoing only what it changed.
// Every check aborts, so libFuzzer reports a broken invariant as a crash with the
// input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console/keyboard.h"
#include "platform/console/text_screen.h"
#include "platform/dos/dos.h"
#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/process_state.h"
#include "testing/memory_machine.h"
#include "testing/temp_drive.h"

// Marks a target's own model of the right answer, and the rig's fakes and checks,
// which run for every byte or key: not instrumented for coverage, so the fuzzer
// spends neither time on them nor attention to their branches, only to those of
// the code under test.
#if defined(__clang__)
#define FUZZ_ORACLE __attribute__((no_sanitize("coverage")))
#else
#define FUZZ_ORACLE
#endif

namespace fuzz {

namespace fs = std::filesystem;

// Aborts with a short reason on standard error, so the crash report says which
// invariant broke.
[[noreturn]] inline void Broken(const char* what) {
  std::fputs("broken invariant: ", stderr);
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

FUZZ_ORACLE inline void Require(bool ok, const char* what) {
  if (!ok) Broken(what);
}

// The screen model with guard bytes on both sides: a write outside its 4000 bytes
// (or outside the object) changes a guard.
class GuardedScreen {
 public:
  static constexpr std::size_t kGuardBytes = 64;
  static constexpr std::uint8_t kGuardByte = 0xA5;

  GuardedScreen() {
    std::memset(storage_, kGuardByte, sizeof storage_);
    screen_ = new (storage_ + kGuardBytes) platform::TextScreen();
  }
  GuardedScreen(const GuardedScreen&) = delete;
  GuardedScreen& operator=(const GuardedScreen&) = delete;

  platform::TextScreen& Screen() { return *screen_; }
  const platform::TextScreen& Screen() const { return *screen_; }

  // Guards intact, window on the screen, cursor inside the window.
  FUZZ_ORACLE void Check() const {
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
      Require(storage_[i] == kGuardByte && storage_[sizeof storage_ - 1 - i] == kGuardByte,
              "a guard byte around the screen model changed");
    }
    const platform::TextScreen& s = *screen_;
    Require(s.WindowLeft() >= 1 && s.WindowTop() >= 1 && s.WindowLeft() <= s.WindowRight() &&
                s.WindowTop() <= s.WindowBottom() && s.WindowRight() <= platform::TextScreen::kColumns &&
                s.WindowBottom() <= platform::TextScreen::kRows,
            "the text window left the screen");
    Require(s.WhereX() >= 1 && s.WhereY() >= 1 && s.WhereX() <= s.WindowWidth() && s.WhereY() <= s.WindowHeight(),
            "the cursor left the window");
  }

 private:
  alignas(platform::TextScreen) std::uint8_t storage_[kGuardBytes + sizeof(platform::TextScreen) + kGuardBytes];
  platform::TextScreen* screen_ = nullptr;
};

// The shared in-memory machine on the guarded screen model. Made first in a rig, it
// starts the whole process state afresh, as the program starts with it, so that
// what the rig makes after it (a recording FOSSIL handler) installs itself there;
// Install then puts the machine into it.
struct Machine {
  Machine() { platform::ResetProcessState(); }

  GuardedScreen screen;
  vorlask_testing::MemoryMachine parts{screen.Screen()};

  void Install(platform::Keyboard* keys = nullptr) { parts.Install(keys); }
  // A fresh start for one input: blank screen, the session window of rows 1-24,
  // noon, no keys, nothing played.
  void Fresh() { parts.Fresh(); }
};

// Removes everything inside dir (not dir itself), read-only entries included.
inline void EmptyDirectory(const fs::path& dir) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
    fs::remove_all(e.path(), ec);
  }
}

// Works in drive (a built host directory) and maps the drives of setting, such as
// "C=" + drive.string(), as the door's start-up would.
inline void EnterDrives(const fs::path& drive, const std::string& setting) {
  fs::current_path(drive);
  std::string error;
  Require(platform::dos::InitDrives(setting, error), "the temporary drives cannot be mapped");
}

// Calls visit(name, type) for each entry of the directory open as fd but "." and
// "..", with the type the kernel lists it with (DT_DIR, DT_REG, ..., DT_UNKNOWN
// where the file system gives none), in the order the directory gives them: read
// in large blocks (two calls for a small directory), as the targets list their
// drives for every input.
template <typename Visit>
FUZZ_ORACLE void ForEachEntry(int fd, Visit visit) {
  alignas(8) char buf[32768];
  for (;;) {
    const ssize_t n = getdents64(fd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
      at += e->d_reclen;
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) visit(e->d_name, e->d_type);
    }
  }
}

// The names in the directory open as fd but "." and "..", each followed by
// separator, in the order the directory gives them.
FUZZ_ORACLE inline std::string EntryNames(int fd, char separator) {
  std::string names;
  ForEachEntry(fd, [&](const char* name, unsigned char) {
    names += name;
    names += separator;
  });
  return names;
}

// The names in dir, one a line.
FUZZ_ORACLE inline std::string DirectoryNames(const fs::path& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string names = EntryNames(fd, '\n');
  close(fd);
  return names;
}

// Writes a file with the given bytes.
inline void WriteFile(const fs::path& p, std::string_view bytes) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  Require(f != nullptr, "cannot write a fixture file");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Removes the entry name in the directory open as dir_fd, a whole directory too,
// read-only ones included: one unlink an entry and a listing a directory, no path
// built.
FUZZ_ORACLE inline void RemoveAt(int dir_fd, const char* name) {
  if (unlinkat(dir_fd, name, 0) == 0 || errno != EISDIR) return;
  const int fd = openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    fchmod(fd, S_IRWXU);  // a read-only directory gives up its entries too
    const std::string names = EntryNames(fd, '\0');
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1)
      RemoveAt(fd, names.c_str() + at);
    close(fd);
  }
  unlinkat(dir_fd, name, AT_REMOVEDIR);
}

// A drive's fixed tree, built once and put back after an input by undoing only what
// the input changed. An entry whose inode, type, permissions, size or change time
// differ from those it was made with counts as changed (a new or rewritten entry
// gets a new inode or a new change time, so nothing an input does to an entry
// escapes the comparison), and so does a directory that lists other names, or the
// same in another order. Names the tree does not hold are removed where they
// stand; anything else changed has the whole tree made again beside it and moved
// in its place, so an input meets the same tree, order and all (the DOS services
// hand out names in the order the directory lists them), whether it runs first or
// after others.
class DriveFixture {
 public:
  void Directory(std::string path) { Add({Kind::kDirectory, std::move(path), {}, false}); }
  void File(std::string path, std::string contents, bool read_only = false) {
    Add({Kind::kFile, std::move(path), std::move(contents), read_only});
  }
  void Link(std::string path, std::string target) { Add({Kind::kLink, std::move(path), std::move(target), false}); }

  // Makes every entry in drive, an empty directory.
  void Build(const fs::path& drive) {
    struct stat st;
    Require(stat(drive.c_str(), &st) == 0, "the drive's directory is missing");
    root_mode_ = st.st_mode & 07777;
    MakeAll(drive);
    for (Folder& f : folders_) f.listed = DirectoryNames(f.host);
  }

  // The host paths of the tree's directories in drive, drive itself first.
  FUZZ_ORACLE std::vector<std::string> Directories(const fs::path& drive) {
    Locate(drive);
    std::vector<std::string> dirs;
    for (const Folder& f : folders_) dirs.push_back(f.host);
    return dirs;
  }

  // Puts drive back as Build made it; true when anything had to change.
  FUZZ_ORACLE bool Restore(const fs::path& drive) {
    Locate(drive);
    for (const Entry& e : entries_) {
      if (!Intact(e)) return Remake(drive);
    }
    bool extra = false;
    for (const Folder& f : folders_) {
      const std::string found = DirectoryNames(f.host);
      if (found == f.listed) continue;
      extra = true;
      RemoveExtraNames(f, found);
    }
    if (!extra) return false;
    // What is left are the tree's own entries, untouched, and so in their places,
    // unless a directory of it went away and came back under its name.
    for (const Folder& f : folders_) {
      if (DirectoryNames(f.host) != f.listed) return Remake(drive);
    }
    return true;
  }

 private:
  enum class Kind { kDirectory, kFile, kLink };
  struct Entry {
    Kind kind;
    std::string path;  // relative to the drive, parents before children
    std::string data;  // a file's contents or a link's target
    bool read_only;
    std::string host{};  // the host path, for the drive last named
    struct stat made {};
  };
  // A directory of the tree: its names, one a line, in the order they were added
  // and in the order the directory lists them after Build.
  struct Folder {
    std::string dir;
    std::string names;
    std::string listed;
    std::string host{};
  };

  void Add(Entry e) {
    const fs::path p(e.path);
    const std::string dir = p.parent_path().string();
    Folder* folder = nullptr;
    for (Folder& f : folders_) {
      if (f.dir == dir) folder = &f;
    }
    if (folder == nullptr) folder = &folders_.emplace_back(Folder{dir, {}, {}});
    folder->names += p.filename().string() + "\n";
    if (e.kind == Kind::kDirectory) folders_.push_back(Folder{e.path, {}, {}});
    entries_.push_back(std::move(e));
  }

  // The host paths of the entries and folders in drive, worked out once a drive.
  FUZZ_ORACLE void Locate(const fs::path& drive) {
    if (drive.string() == drive_) return;
    drive_ = drive.string();
    for (Entry& e : entries_) e.host = (drive / e.path).string();
    for (Folder& f : folders_) f.host = f.dir.empty() ? drive_ : (drive / f.dir).string();
  }

  // Makes every entry, in the order they were added, relative to the drive's
  // directory, noting each one's status as made.
  void MakeAll(const fs::path& drive) {
    Locate(drive);
    const int root = open(drive.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Require(root >= 0, "the drive's directory cannot be opened");
    for (Entry& e : entries_) {
      bool made = false;
      switch (e.kind) {
        case Kind::kDirectory: made = mkdirat(root, e.path.c_str(), 0777) == 0; break;
        case Kind::kFile: {
          const int fd = openat(root, e.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, e.read_only ? 0444 : 0666);
          made = fd >= 0 && write(fd, e.data.data(), e.data.size()) == static_cast<ssize_t>(e.data.size());
          if (fd >= 0) close(fd);
          break;
        }
        case Kind::kLink: made = symlinkat(e.data.c_str(), root, e.path.c_str()) == 0; break;
      }
      Require(made && fstatat(root, e.path.c_str(), &e.made, AT_SYMLINK_NOFOLLOW) == 0,
              "a fixture entry cannot be made");
    }
    close(root);
  }

  // Makes the whole tree again in a new directory beside drive and puts it in
  // drive's place; the old tree goes.
  bool Remake(const fs::path& drive) {
    const std::string old = drive_ + ".old";
    Require(rename(drive.c_str(), old.c_str()) == 0 && mkdir(drive.c_str(), root_mode_) == 0,
            "the drive's directory cannot be replaced");
    MakeAll(drive);
    RemoveAt(AT_FDCWD, old.c_str());
    return true;
  }

  FUZZ_ORACLE bool Intact(const Entry& e) const {
    struct stat st;
    if (lstat(e.host.c_str(), &st) != 0) return false;
    if (st.st_ino != e.made.st_ino || st.st_mode != e.made.st_mode) return false;
    // A directory's change time and size follow its contents, which its listing checks.
    return e.kind == Kind::kDirectory ||
           (st.st_size == e.made.st_size && st.st_ctim.tv_sec == e.made.st_ctim.tv_sec &&
            st.st_ctim.tv_nsec == e.made.st_ctim.tv_nsec);
  }

  // Removes the names in found (one a line) that the folder does not hold.
  FUZZ_ORACLE void RemoveExtraNames(const Folder& f, const std::string& found) const {
    const int fd = open(f.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    const std::string expected = "\n" + f.names;
    for (std::size_t at = 0; at < found.size();) {
      const std::size_t end = found.find('\n', at);
      const std::string name = found.substr(at, end - at);
      at = end + 1;
      if (expected.find("\n" + name + "\n") == std::string::npos) RemoveAt(fd, name.c_str());
    }
    close(fd);
  }

  std::vector<Entry> entries_;
  std::vector<Folder> folders_;
  std::string drive_;
  mode_t root_mode_ = 0755;
};

// A temporary tree, removed when the fuzzer ends normally: on the shared-memory file
// system when the system has one (a drive there costs no disk journal, which makes
// the targets that write several times faster), else in the temporary directory.
class TempTree {
 public:
  explicit TempTree(std::string_view stem) : drive_(stem, vorlask_testing::TempBase::kMemory) {}
  const fs::path& Root() const { return drive_.Root(); }
  // The names at the top of the tree, one a line: a target checks that nothing
  // appears next to the drives it built there.
  std::string TopNames() const { return DirectoryNames(drive_.Root()); }

 private:
  vorlask_testing::TempDrive drive_;
};

// The canonical form of p, links and dots resolved; empty when p cannot be
// resolved. The kernel resolves it in one open, and names what it opened, where
// resolving name by name would take two calls a component.
inline std::string CanonicalName(const fs::path& p) {
  const int fd = open(p.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return {};
  char name[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), name, sizeof name);
  close(fd);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof name) return std::string(name, static_cast<std::size_t>(n));
  std::error_code ec;
  const fs::path real = fs::canonical(p, ec);  // no /proc: name by name
  return ec ? std::string() : real.string();
}

// Whether the canonical form of p lies in root (or is it); false when p cannot be
// resolved.
inline bool ResolvesInside(const fs::path& p, const fs::path& root) {
  const std::string s = CanonicalName(p);
  const std::string r = root.string();
  return !s.empty() && s.compare(0, r.size(), r) == 0 && (s.size() == r.size() || s[r.size()] == '/');
}

// The host working directory lies in root (canonical). The kernel gives the working
// directory in its canonical form already, so a comparison of names settles it
// without resolving the path again; it is read into a buffer on the stack, as the
// targets ask after every operation.
FUZZ_ORACLE inline bool WorkingDirectoryInside(const std::string& root) {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return false;
  const std::string_view dir(cwd);
  return dir.compare(0, root.size(), root) == 0 && (dir.size() == root.size() || dir[root.size()] == '/');
}
inline bool WorkingDirectoryInside(const fs::path& root) { return WorkingDirectoryInside(root.native()); }

// One line of a tree listing: the entry's path, type, permissions, size (files) and
// modification time in nanoseconds (all but links).
FUZZ_ORACLE inline void AppendEntry(std::string& out, const std::string& path, const struct stat& st) {
  out += path;
  out += ' ';
  out += std::to_string(st.st_mode & S_IFMT);
  out += ' ';
  out += std::to_string(st.st_mode & 07777);
  if (S_ISREG(st.st_mode)) {
    out += ' ';
    out += std::to_string(st.st_size);
  }
  if (!S_ISLNK(st.st_mode)) {
    out += ' ';
    out += std::to_string(st.st_mtim.tv_sec);
    out += '.';
    out += std::to_string(st.st_mtim.tv_nsec);
  }
  out += '\n';
}

// Lists the directory open as dir_fd (and closes it) into out, each entry's path
// under prefix, descending into directories but not into links: one pass over the
// entries and one status call each.
FUZZ_ORACLE inline void ListDirectory(int dir_fd, const std::string& prefix, std::string& out) {
  const std::string names = EntryNames(dir_fd, '\0');
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    struct stat st;
    if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::string path = prefix + "/" + name;
    AppendEntry(out, path, st);
    if (S_ISDIR(st.st_mode)) {
      const int sub = openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) ListDirectory(sub, path, out);
    }
  }
  close(dir_fd);
}

// A listing of a tree that shows every change a program could make to it: each
// entry's relative path, type, permissions, size and modification time, and the
// top's own modification time.
FUZZ_ORACLE inline std::string TreeSnapshot(const fs::path& dir) {
  std::string out;
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return out;
  struct stat top;
  const bool have_top = fstat(fd, &top) == 0;
  ListDirectory(fd, "", out);
  if (have_top) out += "top " + std::to_string(top.st_mtim.tv_sec) + "." + std::to_string(top.st_mtim.tv_nsec);
  return out;
}

// Whether anything changed in a set of directories since the last look, from the
// kernel's own notices, so that a target whose input touched no file there skips
// walking its trees: one read when nothing happened. Each directory is watched for
// what changes the name, contents or status of an entry in it; a notice of any
// kind, a lost notice (the queue overflowed) or a directory that could not be
// watched counts as a change. A directory an input makes is not watched, but
// making it was a change, and the tree put back after it holds it no more.
class DirectoryWatch {
 public:
  DirectoryWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~DirectoryWatch() {
    if (fd_ >= 0) close(fd_);
  }
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // Watches dirs, by name (so a directory made again is watched anew), and
  // forgets the notices so far.
  FUZZ_ORACLE void Arm(const std::vector<std::string>& dirs) {
    failed_ = fd_ < 0;
    for (const std::string& dir : dirs) {
      if (!failed_ && inotify_add_watch(fd_, dir.c_str(), kMask) < 0) failed_ = true;
    }
    Drain();
  }

  // Whether a notice came since the last Arm or Changed; every notice is taken.
  FUZZ_ORACLE bool Changed() { return Drain() || failed_; }

 private:
  static constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                                         IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW |
                                         IN_ONLYDIR;

  // Reads every notice waiting; whether there was one.
  FUZZ_ORACLE bool Drain() {
    if (fd_ < 0) return true;
    bool any = false;
    alignas(struct inotify_event) char buf[4096];
    while (read(fd_, buf, sizeof buf) > 0) any = true;
    return any;
  }

  int fd_;
  bool failed_ = false;
};

// Puts the host working directory back at the end of an input: the targets work
// inside their temporary drive, and libFuzzer resolves relative corpus paths
// against the directory it was started in. Every input starts there, so that
// directory is opened once a process and each input's end is one fchdir, with
// no name read or resolved.
class KeepWorkingDirectory {
 public:
  KeepWorkingDirectory() = default;
  ~KeepWorkingDirectory() {
    if (start_ >= 0) (void)fchdir(start_);
  }
  KeepWorkingDirectory(const KeepWorkingDirectory&) = delete;
  KeepWorkingDirectory& operator=(const KeepWorkingDirectory&) = delete;

 private:
  static int Start() { return open(".", O_PATH | O_DIRECTORY | O_CLOEXEC); }
  inline static const int start_ = Start();
};

}  // namespace fuzz
