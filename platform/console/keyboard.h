// The local keyboard as the BIOS delivers it: a key-waiting test and a read in
// which an extended key gives 0 and then its scan code.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

namespace platform {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // A key byte is waiting (the second byte of an extended key counts).
  virtual bool KeyWaiting() = 0;
  // The next key byte; waits for one when none is waiting.
  virtual std::uint8_t ReadKey() = 0;
};

// A keyboard fed by the test: bytes typed go into a queue.
class FakeKeyboard final : public Keyboard {
 public:
  bool KeyWaiting() override { return !keys.empty(); }
  std::uint8_t ReadKey() override {
    if (keys.empty()) return 0;
    std::uint8_t k = keys.front();
    keys.pop_front();
    return k;
  }
  void Type(std::string_view s) {
    for (char c : s) keys.push_back(static_cast<std::uint8_t>(c));
  }
  // An extended key: 0 followed by its scan code.
  void Press(std::uint8_t scan_code) {
    keys.push_back(0);
    keys.push_back(scan_code);
  }
  std::deque<std::uint8_t> keys;
};

// PC scan codes of the extended keys the program acts on.
constexpr std::uint8_t kScanUp = 0x48;
constexpr std::uint8_t kScanDown = 0x50;
constexpr std::uint8_t kScanLeft = 0x4B;
constexpr std::uint8_t kScanRight = 0x4D;
constexpr std::uint8_t kScanHome = 0x47;
constexpr std::uint8_t kScanEnd = 0x4F;
constexpr std::uint8_t kScanPgUp = 0x49;
constexpr std::uint8_t kScanPgDn = 0x51;
constexpr std::uint8_t kScanIns = 0x52;
constexpr std::uint8_t kScanDel = 0x53;
constexpr std::uint8_t kScanF1 = 0x3B;
constexpr std::uint8_t kScanF10 = 0x44;
constexpr std::uint8_t kScanF11 = 0x85;
constexpr std::uint8_t kScanF12 = 0x86;
constexpr std::uint8_t kScanAltC = 0x2E;
constexpr std::uint8_t kScanAltH = 0x23;

}  // namespace platform
