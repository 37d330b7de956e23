// The shell's test fixture: the in-memory machine of DoorFixture, a keyboard that
// ends the session by inactivity once both sides have run out of keys (so a test
// that waits for a key it never gets fails instead of hanging), a temporary drive
// C with a second drive D, and a fresh history. A program the door relays (EX's,
// DIR's interpreter) is a real process, given real time before the keyboard counts
// the wait as idle, and ended with the test.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>
#include <deque>
#include <string>

#include "common/text.h"
#include "platform/console/keyboard.h"
#include "testing/temp_drive.h"
#include "tests/support/door_fixture.h"

namespace shell_testing {

namespace fs = std::filesystem;

// Local keys from a queue; when neither side has a key left, the clock jumps past
// the inactivity limit. A key can also wait for a prompt: it is typed only once the
// caller's output ends with that prompt (a key typed earlier would be taken as a
// break-off key while the text before the prompt is written). Typed one at a time,
// each key (an extended key's two bytes together) is waiting only after one look
// that found none, as when a person types: the door sees no burst. While the door
// holds a started program, the clock jumps only once no key has come for
// program_grace of real time, so the program can write and end meanwhile.
class IdleEndingKeyboard final : public platform::Keyboard {
 public:
  IdleEndingKeyboard(platform::ManualClock& clock, vorlask_testing::RecordingFossil& fossil) : clock_(clock), fossil_(fossil) {}
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;
  void Type(std::string_view s) {
    for (char c : s) keys.push_back(static_cast<std::uint8_t>(c));
  }
  void Press(std::uint8_t scan_code) {
    keys.push_back(0);
    keys.push_back(scan_code);
  }
  void AnswerPrompt(const std::string& prompt, const std::string& answer) { answers_.push_back({prompt, answer}); }
  bool AllAnswered() const { return answers_.empty(); }
  std::deque<std::uint8_t> keys;
  bool one_at_a_time = false;
  // The real time a held program's wait for a key may last before it is idle.
  std::chrono::milliseconds program_grace{15000};  // long enough for a loaded machine

 private:
  // Whether both sides are out of keys for long enough to jump the clock.
  bool OutOfKeys();

  struct Answer {
    std::string prompt;
    std::string keys;
  };
  std::deque<Answer> answers_;
  bool paused_ = false;  // one at a time: the next look finds no key
  std::chrono::steady_clock::time_point idle_since_{};
  bool idle_ = false;  // idle_since_ holds when the last key ran out
  platform::ManualClock& clock_;
  vorlask_testing::RecordingFossil& fossil_;
};

// A child run in-process in place of the platform's program runner: it notes the
// program and the exact command tail, then does what the test asks of it.
struct FakeChild {
  struct Run {
    std::string path;
    std::string tail;
  };
  static std::vector<Run> runs;
  static std::function<void()> act;
  static std::uint16_t Start(const common::Text& path, const common::Text& tail, int& exit_code);
};

class ShellFixture : public testing_support::DoorFixture {
 protected:
  ShellFixture();
  ~ShellFixture() override;

  // A remote session without ANSI: the caller's bytes are the plain text.
  void StartRemotePlainSession();
  // The caller's bytes so far, and forgets them.
  std::string TakeCallerOutput();

  // The DOS current directory of the current drive ("C:\DOORS").
  static std::string CurrentDosDirectory();
  // Host path of a name under drive C's or D's root.
  fs::path OnC(const std::string& name) const { return c_root / name; }
  fs::path OnD(const std::string& name) const { return d_root / name; }
  static void WriteHostFile(const fs::path& path, const std::string& contents);
  static std::string ReadHostFile(const fs::path& path);
  // A shell script that stands in for the command interpreter; it is made executable.
  fs::path WriteScript(const std::string& name, const std::string& body) const;
  // Sets COMSPEC for the test (the old value comes back afterwards).
  static void SetComspec(const std::string& value);
  // RunExternal starts FakeChild instead of a real program.
  static void UseFakeChild();
  // Whether any process this test started (or one of theirs) is still there.
  static bool ProcessesLeft();
  // How many rows of the local screen hold text.
  int RowsShowing(const std::string& text) const;

  IdleEndingKeyboard keys;

 private:
  vorlask_testing::TempDrive scratch_tree_{"vorlask-shell-scratch"};
  vorlask_testing::TempDrive c_tree_{"vorlask-shell-c"};
  vorlask_testing::TempDrive d_tree_{"vorlask-shell-d"};

 protected:
  fs::path scratch = scratch_tree_.Root();  // outside every drive
  fs::path c_root = c_tree_.Root();
  fs::path d_root = d_tree_.Root();

 private:
  fs::path saved_cwd_;
  std::string saved_comspec_;
  bool had_comspec_ = false;
};

}  // namespace shell_testing
