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

// A new empty directory under the system's temporary directory, canonical.
inline fs::path MakeTempRoot(std::string_view stem) {
  std::random_device rd;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path p = base / (std::string(stem) + "-" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) return fs::canonical(p);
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
  std::string TopNames() const {
    std::string names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(root_, ec)) names += e.path().filename().string() + "\n";
    return names;
  }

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

// The host working directory lies in root.
inline bool WorkingDirectoryInside(const fs::path& root) {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  return !ec && ResolvesInside(cwd, root);
}

// A listing of a tree that shows every change a program could make to it: each
// entry's relative path, type, size, permissions and modification time.
inline std::string TreeSnapshot(const fs::path& dir) {
  std::string out;
  std::error_code ec;
  auto it = fs::recursive_directory_iterator(dir, fs::directory_options::none, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& e = *it;
    std::error_code e2;
    const fs::file_status st = e.symlink_status(e2);
    out += e.path().string().substr(dir.string().size());
    out += ' ';
    out += std::to_string(static_cast<int>(st.type()));
    out += ' ';
    out += std::to_string(static_cast<unsigned>(st.permissions()));
    if (st.type() == fs::file_type::regular) {
      out += ' ';
      out += std::to_string(fs::file_size(e.path(), e2));
    }
    if (st.type() != fs::file_type::symlink) {
      out += ' ';
      out += std::to_string(fs::last_write_time(e.path(), e2).time_since_epoch().count());
    }
    out += '\n';
  }
  std::error_code e3;
  out += "top " + std::to_string(fs::last_write_time(dir, e3).time_since_epoch().count());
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
