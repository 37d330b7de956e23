// The in-memory machine the door-level fuzz targets run on: the real 80 x 25 screen
// model between two guard areas, a fake keyboard, a manual clock, a recording
// speaker, a terminator that throws ProgramEnded instead of ending the process, a
// temporary directory tree for a drive, built once a process, and a fixture that
// puts a drive's fixed tree back after an input by undoing only what it changed.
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
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/console/keyboard.h"
#include "platform/console/text_screen.h"
#include "platform/dos/dos.h"
#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/speaker.h"
#include "testing/temp_drive.h"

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

inline void Require(bool ok, const char* what) {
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
  void Check() const {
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

// The machine's parts; Install puts them into platform::GetMachine() and sets the
// throwing terminator.
struct Machine {
  GuardedScreen screen;
  platform::FakeKeyboard keyboard;
  platform::ManualClock clock;
  platform::RecordingSpeaker speaker;

  void Install(platform::Keyboard* keys = nullptr) {
    platform::Machine& m = platform::GetMachine();
    m.screen = &screen.Screen();
    m.keyboard = keys != nullptr ? keys : &keyboard;
    m.clock = &clock;
    m.speaker = &speaker;
    m.params.clear();
    platform::SetExitProcedure(nullptr);
    platform::ResetEndSignals();
    platform::SetTerminator([](int code) { throw platform::ProgramEnded{code}; });
  }

  // A fresh start for one input: blank screen, the session window of rows 1-24,
  // noon, no keys, nothing played.
  void Fresh() {
    screen.Screen().Reset();
    screen.Screen().SetWindow(1, 1, platform::TextScreen::kColumns, 24);
    keyboard.keys.clear();
    clock.Set(12, 0, 0);
    speaker.tones.clear();
    speaker.beeps = 0;
    platform::SetExitProcedure(nullptr);
    platform::GetMachine().params.clear();
  }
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

// The names in the directory open as fd but "." and "..", each followed by
// separator, in the order the directory gives them: read in large blocks (two
// calls for a small directory), as the targets list their drives for every input.
inline std::string EntryNames(int fd, char separator) {
  std::string names;
  alignas(8) char buf[32768];
  for (;;) {
    const ssize_t n = getdents64(fd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
      at += e->d_reclen;
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        names += e->d_name;
        names += separator;
      }
    }
  }
  return names;
}

// The names in dir, one a line.
inline std::string DirectoryNames(const fs::path& dir) {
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

// Removes one entry of a drive, a read-only one or a whole directory too.
inline void RemoveEntry(const fs::path& p) {
  std::error_code ec;
  fs::permissions(p, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
  fs::remove_all(p, ec);
}

// A drive's fixed tree, built once and put back after an input by undoing only what
// the input changed: an entry whose inode, type, permissions or change time differ
// from those it was made with is made again, and a name the tree does not hold is
// removed. (A new or rewritten entry gets a new inode or a new change time, so
// nothing an input does to an entry escapes the comparison.)
class DriveFixture {
 public:
  void Directory(std::string path) { Add({Kind::kDirectory, std::move(path), {}, false}); }
  void File(std::string path, std::string contents, bool read_only = false) {
    Add({Kind::kFile, std::move(path), std::move(contents), read_only});
  }
  void Link(std::string path, std::string target) { Add({Kind::kLink, std::move(path), std::move(target), false}); }

  // Makes every entry in drive, an empty directory.
  void Build(const fs::path& drive) {
    for (Entry& e : entries_) Make(drive, e);
    for (Folder& f : folders_) f.listed = DirectoryNames(drive / f.dir);
  }

  // Puts drive back as Build made it; true when anything had to change.
  bool Restore(const fs::path& drive) {
    bool changed = false;
    for (Entry& e : entries_) {
      if (Intact(drive, e)) continue;
      RemoveEntry(drive / e.path);
      Make(drive, e);
      changed = true;
    }
    for (const Folder& f : folders_) {
      const std::string found = DirectoryNames(drive / f.dir);
      if (found == f.listed) continue;
      const std::string expected = "\n" + f.names;
      for (std::size_t at = 0; at < found.size();) {
        const std::size_t end = found.find('\n', at);
        const std::string name = found.substr(at, end - at);
        at = end + 1;
        if (expected.find("\n" + name + "\n") != std::string::npos) continue;
        RemoveEntry(drive / f.dir / name);
        changed = true;
      }
    }
    if (changed) Reorder(drive);
    return changed;
  }

 private:
  enum class Kind { kDirectory, kFile, kLink };
  struct Entry {
    Kind kind;
    std::string path;  // relative to the drive, parents before children
    std::string data;  // a file's contents or a link's target
    bool read_only;
    struct stat made {};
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

  void Make(const fs::path& drive, Entry& e) {
    const fs::path p = drive / e.path;
    switch (e.kind) {
      case Kind::kDirectory: fs::create_directory(p); break;
      case Kind::kFile:
        WriteFile(p, e.data);
        if (e.read_only) fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        break;
      case Kind::kLink: fs::create_symlink(e.data, p); break;
    }
    Require(lstat(p.c_str(), &e.made) == 0, "a fixture entry cannot be made");
  }

  bool Intact(const fs::path& drive, const Entry& e) const {
    struct stat st;
    if (lstat((drive / e.path).c_str(), &st) != 0) return false;
    if (st.st_ino != e.made.st_ino || st.st_mode != e.made.st_mode) return false;
    // A directory's change time follows its contents, which the listing checks.
    return e.kind == Kind::kDirectory ||
           (st.st_ctim.tv_sec == e.made.st_ctim.tv_sec && st.st_ctim.tv_nsec == e.made.st_ctim.tv_nsec);
  }

  // A directory lists its names in an order that follows its history, and the DOS
  // services hand them out in that order: a directory whose order is not the one
  // Build gave is emptied and its entries made again in order, so an input meets
  // the same tree, order and all, whether it runs first or after others.
  void Reorder(const fs::path& drive) {
    for (Folder& f : folders_) {
      if (DirectoryNames(drive / f.dir) == f.listed) continue;
      for (Entry& e : entries_) {
        if (fs::path(e.path).parent_path().string() == f.dir) RemoveEntry(drive / e.path);
      }
      for (Entry& e : entries_) {
        if (e.path.size() > f.dir.size() && e.path.compare(0, f.dir.size(), f.dir) == 0 &&
            (f.dir.empty() || e.path[f.dir.size()] == '/'))
          Make(drive, e);
      }
      for (Folder& g : folders_) g.listed = DirectoryNames(drive / g.dir);
    }
  }

  // A directory of the tree: its names, one a line, in the order they were added
  // and in the order the directory lists them after Build.
  struct Folder {
    std::string dir;
    std::string names;
    std::string listed;
  };

  std::vector<Entry> entries_;
  std::vector<Folder> folders_;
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
// without resolving the path again.
inline bool WorkingDirectoryInside(const fs::path& root) {
  std::error_code ec;
  const std::string cwd = fs::current_path(ec).string();
  const std::string r = root.string();
  return !ec && cwd.compare(0, r.size(), r) == 0 && (cwd.size() == r.size() || cwd[r.size()] == '/');
}

// One line of a tree listing: the entry's path, type, permissions, size (files) and
// modification time in nanoseconds (all but links).
inline void AppendEntry(std::string& out, const std::string& path, const struct stat& st) {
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
inline void ListDirectory(int dir_fd, const std::string& prefix, std::string& out) {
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
inline std::string TreeSnapshot(const fs::path& dir) {
  std::string out;
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return out;
  struct stat top;
  const bool have_top = fstat(fd, &top) == 0;
  ListDirectory(fd, "", out);
  if (have_top) out += "top " + std::to_string(top.st_mtim.tv_sec) + "." + std::to_string(top.st_mtim.tv_nsec);
  return out;
}

// Puts the host working directory back at the end of an input: the targets work
// inside their temporary drive, and libFuzzer resolves relative corpus paths
// against the directory it was started in.
class KeepWorkingDirectory {
 public:
  KeepWorkingDirectory() : dir_(fs::current_path(ec_)) {}
  ~KeepWorkingDirectory() {
    if (!ec_) fs::current_path(dir_, ec_);
  }
  KeepWorkingDirectory(const KeepWorkingDirectory&) = delete;
  KeepWorkingDirectory& operator=(const KeepWorkingDirectory&) = delete;

 private:
  std::error_code ec_;
  fs::path dir_;
};

}  // namespace fuzz
