// The multitasker services behind interrupts 15h, 21h and 2Fh. Linux is a
// multitasking host that takes a voluntary release: no DESQview, Windows enhanced
// mode present, DOS version 7, and the 1680h release waits for input until the
// program's next timed event.
#include "platform/multitasker/host_services.h"

#include <algorithm>
#include <utility>

#include "platform/fossil/idle_release.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/process_state.h"

namespace platform::multitasker {

namespace {

constexpr std::uint16_t kDesqviewRelease = 0x1000;  // 15h
constexpr std::uint16_t kDesqviewTest = 0x2B01;     // 21h
constexpr std::uint8_t kDesqviewAbsent = 0xFF;
constexpr std::uint8_t kGetDosVersion = 0x30;       // 21h AH
constexpr std::uint16_t kDosVersion7 = 0x0007;      // AL major 7, AH minor 0
constexpr std::uint16_t kWindowsTest = 0x1600;      // 2Fh
constexpr std::uint16_t kWindowsEnhanced4 = 0x0004; // AL 04h: enhanced mode, version 4
constexpr std::uint16_t kHostRelease = 0x1680;      // 2Fh
constexpr std::uint16_t kReleased = 0x0000;         // AL 00h: the call is supported
constexpr std::uint64_t kMsPerSecond = 1000;

// Installs handler for vector, passing calls it does not serve to what was there.
void Install(std::uint8_t vector, bool (*handler)(Registers&)) {
  InterruptHandler previous = SetInterruptHandler(vector, nullptr);
  SetInterruptHandler(vector, [handler, previous = std::move(previous)](Registers& r) {
    if (!handler(r) && previous) previous(r);
  });
}

// 15h AX=1000h: DESQview's release; nobody asks it here, and nothing happens.
bool System(Registers& r) { return r.ax == kDesqviewRelease; }

// 21h: the DESQview test gets "not present"; the DOS version is 7.
bool Dos(Registers& r) {
  if (r.ax == kDesqviewTest) {
    r.set_al(kDesqviewAbsent);
    return true;
  }
  if (r.ah() == kGetDosVersion) {
    r.ax = kDosVersion7;
    r.bx = 0;
    r.cx = 0;
    return true;
  }
  return false;
}

// The seconds an idle release may sleep into: from the clock's current second to
// the one the program's next timed event falls in, or the next second when it has
// not said.
std::int32_t SecondsUntilDue() {
  const std::optional<std::uint64_t>& due_ms = State().next_due_ms;
  if (!due_ms) return 1;
  const std::uint64_t now_second = SystemTime().SteadyMs() / kMsPerSecond;
  const std::uint64_t due_second = *due_ms / kMsPerSecond;
  if (due_second <= now_second) return 0;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(due_second - now_second, kLongestIdleSeconds));
}

// 2Fh: Windows enhanced mode is present, and its release is the idle wait.
bool Multiplex(Registers& r) {
  if (r.ax == kWindowsTest) {
    r.ax = kWindowsEnhanced4;
    return true;
  }
  if (r.ax == kHostRelease) {
    fossil::IdleRelease(SecondsUntilDue());
    r.ax = kReleased;
    return true;
  }
  return false;
}

}  // namespace

void InstallHostServices() {
  bool& installed = State().host_services_installed;
  if (installed) return;
  installed = true;
  Install(kSystemInterrupt, System);
  Install(kDosInterrupt, Dos);
  Install(kMultiplexInterrupt, Multiplex);
}

// Kept in the process state until the program hands down the next one.
void SetNextDue(std::optional<std::uint64_t> steady_ms) { State().next_due_ms = steady_ms; }

}  // namespace platform::multitasker
