// The local keyboard as the BIOS delivers it: a key-waiting test and a read in
// which an extended key gives 0 and then its scan code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "common/key_codes.h"

namespace platform {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // A key byte is waiting (the second byte of an extended key counts).
  virtual bool KeyWaiting() = 0;
  // The next key byte; waits for one when none is waiting.
  virtual std::uint8_t ReadKey() = 0;
  // Milliseconds until a key sequence held for its rest becomes a key of its own
  // (a lone Esc); -1 when nothing is held.
  virtual int MsUntilDue() { return -1; }
  // Bytes as the terminal sent them, typed earlier and given back (a program left
  // them unread): they come before anything more from the terminal. A keyboard
  // that reads no terminal has nothing to decode them with, and drops them.
  virtual void TakeBack(const std::uint8_t* /*bytes*/, std::size_t /*count*/) {}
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

// The scan codes of the extended keys, defined once with the other key constants.
using common::kScanAltC;
using common::kScanAltH;
using common::kScanDel;
using common::kScanDown;
using common::kScanEnd;
using common::kScanF1;
using common::kScanF10;
using common::kScanF11;
using common::kScanF12;
using common::kScanHome;
using common::kScanIns;
using common::kScanLeft;
using common::kScanPgDn;
using common::kScanPgUp;
using common::kScanRight;
using common::kScanUp;

}  // namespace platform
