// Fuzzes the local ANSI interpreter with arbitrary caller-side bytes on the real
// 80 x 25 model: nothing is written outside the 4000 bytes, the cursor stays in
// the window, the parameter text stays within 255. The first byte picks the
// session (local or remote) and the length of the texts the input is cut into, so
// sequences split across texts are exercised too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "common/text.h"
#include "door/session/door_session.h"
#include "door/terminal/ansi_interpreter.h"
#include "platform/clock.h"
#include "platform/console/keyboard.h"
#include "platform/console/text_screen.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/speaker.h"

// The machine: the real 80 x 25 screen model between two guard areas, a fake
// keyboard and clock, and a caller behind interrupt 14h that takes every byte and
// never sends one. Check() aborts when the model or the interpreter's state has
// left its bounds.
namespace {

constexpr std::size_t kGuardBytes = 64;
constexpr std::uint8_t kGuardByte = 0xA5;

struct FuzzMachine {
  alignas(platform::TextScreen) std::uint8_t storage[kGuardBytes + sizeof(platform::TextScreen) + kGuardBytes];
  platform::TextScreen* screen = nullptr;
  platform::FakeKeyboard keyboard;
  platform::ManualClock clock;
  platform::RecordingSpeaker speaker;
  std::uint64_t sent = 0;  // bytes the caller received in this run

  FuzzMachine() {
    std::memset(storage, kGuardByte, sizeof storage);
    screen = new (storage + kGuardBytes) platform::TextScreen();
    platform::Machine& m = platform::GetMachine();
    m.screen = screen;
    m.keyboard = &keyboard;
    m.clock = &clock;
    m.speaker = &speaker;
    platform::SetInterruptHandler(platform::kFossilInterrupt, [this](platform::Registers& r) {
      switch (r.ah()) {
        case 0x01: ++sent; r.ax = 0x6000; break;       // transmit: taken
        case 0x03: r.ax = 0x6088; break;               // status: nothing waiting, carrier
        default: break;
      }
    });
  }

  // The door's screen as a session has it: window rows 1-24, grey on black, and a
  // fresh session record with the interpreter's starting colours.
  void Fresh(bool local_mode) {
    screen->Reset();
    screen->SetWindow(1, 1, platform::TextScreen::kColumns, 24);
    door::session = door::DoorSession{};
    door::session.AnsiEnabled = true;
    door::session.LocalMode = local_mode;
    door::session.AnsiForeground = 15;
    door::session.CurrentForeground = 7;
    sent = 0;
  }

  // Aborts when anything lies outside its bounds.
  void Check() const {
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
      if (storage[i] != kGuardByte || storage[sizeof storage - 1 - i] != kGuardByte) std::abort();
    }
    const platform::TextScreen& s = *screen;
    if (s.WindowLeft() < 1 || s.WindowTop() < 1 || s.WindowLeft() > s.WindowRight() ||
        s.WindowTop() > s.WindowBottom() || s.WindowRight() > platform::TextScreen::kColumns ||
        s.WindowBottom() > platform::TextScreen::kRows) {
      std::abort();
    }
    if (s.WhereX() < 1 || s.WhereY() < 1 || s.WhereX() > s.WindowWidth() || s.WhereY() > s.WindowHeight()) std::abort();
    const door::DoorSession& d = door::session;
    if (d.AnsiParams.Length() > 255) std::abort();
    if (d.AnsiForeground > 15 || d.AnsiBackground > 7) std::abort();
    if (d.AnsiCsiSeen && !d.AnsiEscSeen) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzMachine machine;
  if (size == 0) return 0;
  machine.Fresh((data[0] & 0x80) != 0);
  const std::size_t chunk = (data[0] & 0x7F) % common::Text::kMaxLength + 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!rest.empty()) {
    const std::string_view piece = rest.substr(0, chunk);
    door::AnsiFeed(common::Text(piece));
    machine.Check();
    rest.remove_prefix(piece.size());
  }
  if (door::session.LocalMode && machine.sent != 0) std::abort();  // no report in a local session
  return 0;
}
