// The in-memory machine the door-level fuzz targets run on: the real 80 x 25 screen
// model between two guard areas, a fake keyboard, a manual clock, a recording
// speaker, a terminator that throws ProgramEnded instead of ending the process, and
// a temporary directory tree for a drive. Every check aborts, so libFuzzer reports
// a broken invariant as a crash with the input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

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

// A new empty directory for a temporary drive, canonical: on the shared-memory file
// system when the system has one (a drive there costs no disk journal, which makes
// the targets that write several times faster), else in the temporary directory.
inline fs::path MakeTempRoot(std::string_view stem) {
  static const fs::path kMemoryFileSystem = "/dev/shm";
  std::random_device rd;
  std::error_code ec;
  for (const fs::path& base : {kMemoryFileSystem, fs::temp_directory_path(ec)}) {
    if (!fs::is_directory(base, ec)) continue;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path p = base / (std::string(stem) + "-" + std::to_string(rd()));
      if (fs::create_directory(p, ec)) return fs::canonical(p);
      if (ec && ec != std::errc::file_exists) break;  // not writable here: the next base
    }
  }
  Broken("cannot create a temporary directory");
}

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
// separator, in the order the directory gives them: one read of the entries for a
// small directory, as the targets list their drives for every input.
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
    // A read that left room for another entry of the longest name read them all.
    if (static_cast<std::size_t>(n) + sizeof(struct dirent64) + NAME_MAX < sizeof buf) break;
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

// Removes a temporary tree when the fuzzer ends normally.
class TempTree {
 public:
  explicit TempTree(std::string_view stem) : root_(MakeTempRoot(stem)) {}
  ~TempTree() {
    std::error_code ec;
    EmptyDirectory(root_);
    fs::remove(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  const fs::path& Root() const { return root_; }
  // The names at the top of the tree, one a line: a target checks that nothing
  // appears next to the drives it built there.
  std::string TopNames() const { return DirectoryNames(root_); }

 private:
  fs::path root_;
};

// Whether the canonical form of p lies in root (or is it); false when p cannot be
// resolved.
inline bool ResolvesInside(const fs::path& p, const fs::path& root) {
  std::error_code ec;
  const fs::path real = fs::canonical(p, ec);
  if (ec) return false;
  const std::string r = root.string();
  const std::string s = real.string();
  return s.compare(0, r.size(), r) == 0 && (s.size() == r.size() || s[r.size()] == '/');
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
// under prefix, descending into directories but not into links: one read of the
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

// Writes a file with the given bytes.
inline void WriteFile(const fs::path& p, std::string_view bytes) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  Require(f != nullptr, "cannot write a fixture file");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace fuzz
