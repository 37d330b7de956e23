// The shell's test fixture: the in-memory machine of DoorFixture, a keyboard that
// ends the session by inactivity once both sides have run out of keys (so a test
// that waits for a key it never gets fails instead of hanging), a temporary drive
// C with a second drive D, and a fresh history.
#pragma once

#include <filesystem>
#include <string>

#include "platform/console/keyboard.h"
#include "tests/support/door_fixture.h"

namespace shell_testing {

namespace fs = std::filesystem;

// Local keys from a queue; when neither side has a key left, the clock jumps past
// the inactivity limit.
class IdleEndingKeyboard final : public platform::Keyboard {
 public:
  IdleEndingKeyboard(platform::ManualClock& clock, testing_support::FakeFossil& fossil) : clock_(clock), fossil_(fossil) {}
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;
  void Type(std::string_view s) {
    for (char c : s) keys.push_back(static_cast<std::uint8_t>(c));
  }
  void Press(std::uint8_t scan_code) {
    keys.push_back(0);
    keys.push_back(scan_code);
  }
  std::deque<std::uint8_t> keys;

 private:
  platform::ManualClock& clock_;
  testing_support::FakeFossil& fossil_;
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

  IdleEndingKeyboard keys;
  fs::path scratch;  // outside every drive
  fs::path c_root;
  fs::path d_root;

 private:
  fs::path saved_cwd_;
  std::string saved_comspec_;
  bool had_comspec_ = false;
};

}  // namespace shell_testing
