// Finding a host that takes back idle time (DESQview, Windows enhanced mode, OS/2)
// and giving it the rest of the time slice while the door waits.
#include "host/multitasker.h"

#include "platform/interrupts.h"
#include "platform/multitasker/host_services.h"

namespace host {

namespace {

constexpr std::uint16_t kDesqviewTest = 0x2B01;     // 21h: set date with "DESQ" in CX:DX
constexpr std::uint16_t kDesqviewLettersDE = 0x4445;
constexpr std::uint16_t kDesqviewLettersSQ = 0x5351;
constexpr std::uint8_t kDesqviewAbsent = 0xFF;
constexpr std::uint16_t kWindowsTest = 0x1600;      // 2Fh: enhanced-mode installation check
constexpr std::uint16_t kDosVersion = 0x3000;       // 21h AH=30h
constexpr std::uint8_t kOs2MajorDivisor = 10;       // OS/2 reports major version 10 or 20
constexpr std::uint16_t kDesqviewRelease = 0x1000;  // 15h: give up the time slice
constexpr std::uint16_t kHostRelease = 0x1680;      // 2Fh: release the time slice

// Raises vector with AX (and CX, DX) set and hands back the registers.
platform::Registers Call(std::uint8_t vector, std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  platform::Registers r;
  r.ax = ax;
  r.cx = cx;
  r.dx = dx;
  platform::Interrupt(vector, r);
  return r;
}

// DESQview answers the impossible set-date call with anything but FFh.
bool DesqviewAnswers() {
  return Call(platform::kDosInterrupt, kDesqviewTest, kDesqviewLettersDE, kDesqviewLettersSQ).al() != kDesqviewAbsent;
}

// Windows enhanced mode: AL other than 00h, 80h (none), 01h and FFh (Windows/386 2.x).
bool WindowsEnhancedAnswers() {
  std::uint8_t al = Call(platform::kMultiplexInterrupt, kWindowsTest).al();
  return al != 0x00 && al != 0x01 && al != 0x80 && al != 0xFF;
}

}  // namespace

void DetectMultitasker(bool& desqview_present, bool& host_idle_available) {
  host_idle_available = false;
  desqview_present = DesqviewAnswers();
  if (desqview_present) return;
  host_idle_available = WindowsEnhancedAnswers();
  if (host_idle_available) return;
  host_idle_available = Call(platform::kDosInterrupt, kDosVersion).al() / kOs2MajorDivisor >= 1;
}

void ReleaseTimeSlice(bool desqview_present, bool host_idle_available) {
  if (desqview_present) {
    Call(platform::kSystemInterrupt, kDesqviewRelease);
  } else if (host_idle_available) {
    Call(platform::kMultiplexInterrupt, kHostRelease);
  }
}

// The host services keep the moment for their 1680h release.
void SetNextDue(std::uint64_t steady_ms) { platform::multitasker::SetNextDue(steady_ms); }

}  // namespace host
