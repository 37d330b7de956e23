// Fuzzes the shell's command loop from the keys up: ReadCommandLine, the history and
// DispatchCommand, fed an arbitrary key stream from both sides (the local keyboard
// and a caller behind interrupt 14h) on a temporary drive whose COMSPEC names no
// program. When the keys run out the clock jumps past the inactivity limit, so every
// run ends through Halt. Throughout: lines hold 0 to 255 printable characters
// (ASCII's and CP437's above 127), the history keeps its newest line in slot 15 and
// no gaps, the host working directory
// stays inside the drive, the screen model inside its bytes, no file from outside
// the drive reaches the caller (TYPE through the link out of it); with ANSI the row
// of every finished line shows it (whole, or a piece of it between the scroll
// marks) right of its prompt, and with the sysop's keys off, so that no chat runs,
// the keys of a line, all waiting at once, cost the caller one update of it at most;
// at the end: exit code 0, no capture file left behind, nothing changed or created
// outside the drive, and a local session never called the FOSSIL.
//
// Input: byte 0 flags (bit 0: local session, bit 1: ANSI, bit 2: status line, bit 3:
// sysop keys), then the keys. In a remote session the byte FFh switches the side the
// following keys come from (the local keyboard first); FFh FFh is the key FFh.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/text.h"
#include "door/session/door_session.h"
#include "door/start/session_hooks.h"
#include "fuzz/fuzz_machine.h"
#include "platform/dos/dos.h"
#include "platform/far_buffers.h"
#include "testing/recording_fossil.h"
#include "shell/shell.h"

namespace {

namespace fs = fuzz::fs;
using common::Text;

constexpr std::uint8_t kSideSwitch = 0xFF;
constexpr std::uint32_t kPastInactivitySeconds = 301;
constexpr std::size_t kMaxKeys = 640;  // room for a full line and a few commands
constexpr int kListingLines = 30;
// The file outside the drive holds this; no key or message of the door can make it
// (an Escape ends a chat unechoed and starts nothing but sequences elsewhere).
constexpr std::string_view kOutsideMark = "\x1bOUTSIDE\x1b";
// The most a line's keys, all waiting at once, may send the caller: the start (a
// fresh row and the clear), one update and the line end. With ANSI an update is a
// redraw of the 79 cells right of the prompt with its moves; without ANSI the erase
// of a whole echoed line and a new one.
constexpr std::size_t kMaxAnsiLineBytes = 5 + 93 + 2;
constexpr std::size_t kMaxPlainLineBytes = 3 * Text::kMaxLength + Text::kMaxLength + 2;
constexpr std::size_t kMinEditColumns = 8;

// One key and the side it comes from.
struct Key {
  bool remote = false;
  std::uint8_t byte = 0;
};

// The keys of one run, taken in order by whichever side asks when its key is next.
struct KeyStream {
  std::vector<Key> keys;
  std::size_t next = 0;
  FUZZ_ORACLE bool Exhausted() const { return next >= keys.size(); }
  FUZZ_ORACLE bool NextIs(bool remote) const { return !Exhausted() && keys[next].remote == remote; }
};

// The local keyboard's view of the stream; once both sides have run out, asking
// moves the clock past the inactivity limit.
class StreamKeyboard final : public platform::Keyboard {
 public:
  StreamKeyboard(KeyStream& stream, platform::ManualClock& clock) : stream_(stream), clock_(clock) {}
  FUZZ_ORACLE bool KeyWaiting() override {
    if (stream_.Exhausted()) clock_.AdvanceSeconds(kPastInactivitySeconds);
    return stream_.NextIs(false);
  }
  FUZZ_ORACLE std::uint8_t ReadKey() override { return stream_.NextIs(false) ? stream_.keys[stream_.next++].byte : 0; }

 private:
  KeyStream& stream_;
  platform::ManualClock& clock_;
};

// The caller's view of the stream, behind the recording FOSSIL handler.
class StreamCaller final : public vorlask_testing::CallerInput {
 public:
  explicit StreamCaller(KeyStream& stream) : stream_(stream) {}
  FUZZ_ORACLE bool Waiting() override { return stream_.NextIs(true); }
  FUZZ_ORACLE std::uint8_t Take() override { return stream_.keys[stream_.next++].byte; }

 private:
  KeyStream& stream_;
};

struct EditorRig {
  fuzz::Machine machine;
  KeyStream stream;
  StreamKeyboard keyboard{stream, machine.parts.clock};
  StreamCaller caller_keys{stream};
  // The caller: takes every byte, hands out the stream's remote keys, has carrier
  // until DTR drops.
  vorlask_testing::RecordingFossil caller;
  fuzz::TempTree tree{"vorlask-fuzz-editor"};
  fs::path drive = tree.Root() / "drive";
  fs::path outside = tree.Root() / "outside";
  fuzz::DriveFixture fixture = Fixture();
  bool built = false;
  std::string sentinel;   // the outside directory's snapshot
  std::string top_names;  // what lies next to the drive
  bool drive_changed = true;  // the last input may have left the drive other than built
  // Notices of changes in the tree's directories: an input that changed nothing
  // there costs the checks of the drive and of what lies beside it one read.
  fuzz::DirectoryWatch watch;
  bool rearm = true;  // watch the directories again once the drive is put back
  bool local = false;
  std::size_t sent = 0;
  // The last bytes sent, as many as the outside mark has, in a ring from sent % size.
  std::array<char, kOutsideMark.size()> sent_tail{};

  EditorRig() {
    machine.Install(&keyboard);
    platform::SetEnv("COMSPEC", "Q:\\VCMD.EXE");  // a drive that is not mapped: nothing starts
    fs::create_directories(outside / "inner");
    fuzz::WriteFile(outside / "keep.txt", std::string(kOutsideMark) + "\r\n");
    fs::create_directory(drive);
    Rebuild();
    sentinel = fuzz::TreeSnapshot(outside);
    top_names = TopNames();
    caller.record_calls = false;
    caller.keep_output = false;
    caller.caller_input = &caller_keys;
    caller.watch = [this](const platform::Registers& r) { WatchFossil(r); };
  }

  // One byte the caller takes, into the ring the outside mark is looked for in.
  FUZZ_ORACLE void Take(std::uint8_t byte) {
    sent_tail[sent++ % sent_tail.size()] = static_cast<char>(byte);
    if (static_cast<char>(byte) == kOutsideMark.back()) CheckSentTail();
  }

  // Every FOSSIL call: none in a local session, and each byte sent kept in the ring.
  FUZZ_ORACLE void WatchFossil(const platform::Registers& r) {
    fuzz::Require(!local, "a local session called the FOSSIL");
    if (r.ah() == 0x01) Take(r.al());
    if (r.ah() != 0x19) return;  // a block write: every byte taken
    const std::uint8_t* bytes = platform::FarBytes(r.es, r.di, r.cx);
    fuzz::Require(bytes != nullptr, "a block write named no buffer");
    for (std::uint16_t i = 0; i < r.cx; ++i) Take(bytes[i]);
  }

  // The mark's last byte has just been sent: the bytes before it are not the mark.
  FUZZ_ORACLE void CheckSentTail() const {
    if (sent < kOutsideMark.size()) return;
    bool mark = true;
    for (std::size_t i = 0; i < kOutsideMark.size() && mark; ++i)
      mark = sent_tail[(sent + i) % sent_tail.size()] == kOutsideMark[i];
    fuzz::Require(!mark, "a file outside the drive reached the caller");
  }

  // The drive: two levels of directories, a read-only capture left from before (so
  // DIR has a listing to show and page), a link out of the drive and a loop.
  static fuzz::DriveFixture Fixture() {
    fuzz::DriveFixture f;
    f.Directory("DOORS");
    f.Directory("DOORS/GAMES");
    f.Directory("listing");
    f.Directory("empty");
    f.File("readme.txt", "readme\r\n");
    f.File("ro.txt", "read-only\r\n", true);
    std::string capture = "\r\n Volume in drive C has no label\r\n Directory of C:\\LISTING\r\n\r\n";
    capture += "VORLASK  TMP         1,234 12-21-26  10:15p\r\n";
    for (int i = 0; i < kListingLines; ++i)
      capture += "FILE" + std::to_string(i) + "     TXT           100 12-21-26  10:15p\r\n";
    capture += std::string(300, 'L') + "\r\n";
    f.File("listing/vorlask.tmp", capture, true);
    f.Link("out", "../outside");
    f.Link("loop", "loop");
    return f;
  }

  // The drive built the first time and put back after a change, mapped afresh.
  void Rebuild() {
    if (built && !drive_changed) return;
    fs::current_path(tree.Root());
    if (!built) {
      fuzz::EmptyDirectory(drive);
      fixture.Build(drive);
      built = true;
    } else if (!fixture.Restore(drive)) {
      return;
    }
    fuzz::EnterDrives(drive, "C=" + drive.string());
  }

  std::string TopNames() const { return tree.TopNames(); }

  // The session and the current folder put back as every input starts, so what an
  // input allocated in them (the folder's names, the session's texts) is freed
  // within it: libFuzzer runs an input whose allocations outnumber its frees once
  // more, to look for a leak, and many inputs left more of that state than they found.
  void Settle() {
    (void)platform::dos::ChangeDirectory("C:\\");
    door::session = door::DoorSession{};
  }

  // A session as the shell runs it, and the drive as built, at its root.
  void Fresh(std::uint8_t flags) {
    machine.Fresh();
    Rebuild();
    if (rearm) {
      std::vector<std::string> dirs = fixture.Directories(drive);
      dirs.insert(dirs.end(), {tree.Root().string(), outside.string(), (outside / "inner").string()});
      watch.Arm(dirs);
      rearm = false;
    }
    fuzz::Require(platform::dos::ChangeDirectory("C:\\") == platform::dos::kOk,
                  "the drive's root cannot be made current");
    local = (flags & 0x01) != 0;
    caller.carrier = true;
    caller.dtr_dropped = false;
    sent = 0;
    door::DoorSession& s = door::session;
    s = door::DoorSession{};
    s.LocalMode = local;
    s.ComPort = local ? 65535 : 0;
    s.BaudRate = local ? 0 : 38400;
    s.GraphicsMode = (flags & 0x02) ? 3 : 1;
    s.AnsiEnabled = (flags & 0x02) != 0;
    s.NodeNumber = 1;
    s.UserFullName = "FUZZ CALLER";
    s.CurrentForeground = 7;
    s.AnsiForeground = 15;
    s.InactivityMinutes = 5;
    s.SysopKeysEnabled = (flags & 0x08) != 0;
    s.StatusLineEnabled = (flags & 0x04) != 0;
    s.StatusForeground = 15;
    s.StatusBackground = 4;
    s.StatusRedrawNeeded = true;
    s.TimeLimitMinutes = 60;
    s.TimeLimitEnforced = true;
    s.MinimumTimeLeft = 1;
    s.StartHour = 12;
    door::InstallKeyHooks();  // the chat and the status line in the key wait, as in a session
    for (Text& slot : shell::state.CommandHistory) slot.Clear();
      shell::state.RunProgram = nullptr;
  }
};

// The keys of the input: FFh switches sides in a remote session, FFh FFh is FFh.
void ReadKeys(const std::uint8_t* data, std::size_t size, bool local, KeyStream& stream) {
  stream.keys.clear();
  stream.next = 0;
  bool remote = false;
  for (std::size_t i = 0; i < size && stream.keys.size() < kMaxKeys; ++i) {
    if (data[i] == kSideSwitch && !local) {
      if (i + 1 < size && data[i + 1] == kSideSwitch) {
        stream.keys.push_back({remote, kSideSwitch});
        ++i;
      } else {
        remote = !remote;
      }
      continue;
    }
    stream.keys.push_back({remote, data[i]});
  }
}

FUZZ_ORACLE bool Printable(const Text& t) {
  for (std::size_t i = 0; i < t.Length(); ++i) {
    if (t[i] < 32 || t[i] == 127) return false;
  }
  return true;
}

// Slot 0 unused, filled slots at the top without gaps, the newest line in slot 15.
FUZZ_ORACLE void CheckHistory(const Text& last_line) {
  const auto& h = shell::state.CommandHistory;
  fuzz::Require(h[0].Empty(), "history slot 0 is used");
  bool filled = false;
  for (int slot = 1; slot <= shell::ShellState::kHistorySlots; ++slot) {
    if (filled) fuzz::Require(!h[slot].Empty(), "the history has a gap");
    filled |= !h[slot].Empty();
    fuzz::Require(Printable(h[slot]), "a history line holds a character no key may type");
  }
  if (!last_line.Empty())
    fuzz::Require(h[shell::ShellState::kHistorySlots] == last_line, "slot 15 is not the newest line");
}

// No capture file under the directory open as dir_fd (closed after), whose path
// below the drive is relative, but the read-only one from before (MD may make
// directories of those names): the kernel's listing with each entry's type, links
// not followed, a directory's entries taken whole before its subdirectories.
FUZZ_ORACLE void CheckNoCaptureIn(int dir_fd, const std::string& relative) {
  std::vector<std::pair<std::string, unsigned char>> entries;
  fuzz::ForEachEntry(dir_fd, [&](const char* name, unsigned char type) { entries.emplace_back(name, type); });
  for (auto& [name, type] : entries) {
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
    }
    if (type == DT_REG) {
      fuzz::Require(name != "vorlask.tm1", "a listing file was left behind");
      if (name == "vorlask.tmp") fuzz::Require(relative == "/listing", "a capture file was left behind");
    } else if (type == DT_DIR) {
      const int sub = openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) CheckNoCaptureIn(sub, relative + "/" + name);
    }
  }
  close(dir_fd);
}

FUZZ_ORACLE void CheckNoCaptureLeft(const fs::path& drive) {
  const int fd = open(drive.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fuzz::Require(fd >= 0, "the drive cannot be listed");
  CheckNoCaptureIn(fd, "");
}

// The column the line editor starts the line in: right of the prompt, or the first
// column of a fresh row when the prompt leaves too few.
int LineStartColumn(const platform::TextScreen& screen) {
  const int x = screen.WhereX();
  return static_cast<std::size_t>(std::max(screen.WindowWidth() - x, 0)) < kMinEditColumns ? 1 : x;
}

// Whether cells show the line in a view of width cells scrolled by offset: its
// characters, "<" in the first cell when the start is hidden, ">" in the last when
// the end is.
FUZZ_ORACLE bool ViewShows(const std::uint8_t* cells, const Text& line, std::size_t offset, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    std::uint8_t expected = offset + i < line.Length() ? line[offset + i] : ' ';
    if (i == 0 && offset > 0) expected = '<';
    if (i + 1 == width && offset + width < line.Length()) expected = '>';
    if (cells[i] != expected) return false;
  }
  return true;
}

// With ANSI, after the line end: the row above the cursor shows the finished line
// from its start column, whole when it fits, else a full view at some scroll.
FUZZ_ORACLE void CheckShownLine(const platform::TextScreen& screen, const Text& line, int start_column) {
  if (screen.WhereY() < 2 || start_column >= screen.WindowWidth()) return;
  const std::size_t width = static_cast<std::size_t>(screen.WindowWidth() - start_column);
  const int row = screen.WindowTop() + screen.WhereY() - 2;
  std::array<std::uint8_t, platform::TextScreen::kColumns> cells{};
  for (std::size_t i = 0; i < width; ++i)
    cells[i] = screen.CharAt(screen.WindowLeft() + start_column - 1 + static_cast<int>(i), row);
  bool shown = false;
  if (line.Length() <= width) {
    shown = ViewShows(cells.data(), line, 0, width);
  } else {
    for (std::size_t offset = 0; offset + width <= line.Length() && !shown; ++offset)
      shown = ViewShows(cells.data(), line, offset, width);
  }
  fuzz::Require(shown, "the row of a finished line does not show it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::KeepWorkingDirectory keep;
  static EditorRig rig;
  if (size == 0) return 0;
  rig.Fresh(data[0]);
  ReadKeys(data + 1, size - 1, rig.local, rig.stream);

  int exit_code = -1;
  try {
    Text line;
    bool quit = false;
    while (!quit) {
      shell::ShowPrompt();
      const platform::TextScreen& screen = rig.machine.screen.Screen();
      const int start_column = LineStartColumn(screen);
      const std::size_t sent_before = rig.sent;
      const bool ansi = door::session.AnsiEnabled;
      shell::ReadCommandLine(line);
      rig.machine.screen.Check();
      if (ansi) CheckShownLine(screen, line, start_column);
      if (!door::session.SysopKeysEnabled)
        fuzz::Require(rig.sent - sent_before <= (ansi ? kMaxAnsiLineBytes : kMaxPlainLineBytes),
                      "a line's keys cost the caller more than one update");
      fuzz::Require(Printable(line), "a command line holds a character no key may type");
      shell::AddToHistory(line);
      CheckHistory(line);
      quit = shell::DispatchCommand(common::Trim(common::UpperText(line)));
      rig.machine.screen.Check();
      fuzz::Require(fuzz::WorkingDirectoryInside(rig.drive), "the working directory left the drive");
    }
  } catch (const platform::ProgramEnded& end) {
    exit_code = end.exit_code;
  }
  fuzz::Require(exit_code == -1 || exit_code == 0, "the session ended with an exit code other than 0");
  rig.Settle();
  rig.machine.screen.Check();
  fuzz::Require(fuzz::WorkingDirectoryInside(rig.drive), "the working directory left the drive");
  // Nothing in the tree changed, or the whole check: a drive as built holds no
  // capture file but the one from before, and nothing beside it changed.
  if (!rig.watch.Changed()) {
    rig.drive_changed = false;
    return 0;
  }
  rig.rearm = true;
  rig.drive_changed = true;  // the next input's start puts back what changed
  CheckNoCaptureLeft(rig.drive);
  fuzz::Require(fuzz::TreeSnapshot(rig.outside) == rig.sentinel, "the directory outside the drive changed");
  fuzz::Require(rig.TopNames() == rig.top_names, "an entry appeared next to the drive");
  return 0;
}
