#include "tests/support/door_fixture.h"

#include "door/session/session_clock.h"

namespace testing_support {

void DoorFixture::StartRemoteAnsiSession() {
  door::DoorSession& s = door::session;
  s.LocalMode = false;
  s.ComPort = 0;
  s.BaudRate = 38400;
  s.GraphicsMode = 3;
  s.AnsiEnabled = true;
  s.NodeNumber = 1;
  s.CurrentForeground = 7;
  s.CurrentBackground = 0;
  s.AnsiForeground = 15;
  s.InactivityMinutes = 5;
  s.SysopKeysEnabled = true;
  s.TimeLimitMinutes = 60;
  s.MinimumTimeLeft = 1;
  s.TimeLimitEnforced = true;
  s.StatusForeground = 15;
  s.StatusBackground = 4;
  // Row 25 stays outside the window. Attribute 07h matches the session colours set above, 7 on 0.
  screen.SetWindow(1, 1, 80, 24);
  screen.SetTextAttr(0x07);
}

void DoorFixture::StartLocalAnsiSession() {
  // Takes over the remote settings first, then replaces the three that make the session local.
  StartRemoteAnsiSession();
  door::session.LocalMode = true;
  door::session.ComPort = 65535;
  door::session.BaudRate = 0;
}

void DoorFixture::StartClockAt(std::uint16_t hour, std::uint16_t minute, std::uint16_t second) {
  clock.Set(hour, minute, second);
  door::StartSessionClock();
}

void DoorFixture::PassTimeTo(std::uint16_t hour, std::uint16_t minute, std::uint16_t second) {
  constexpr std::int32_t kSecondsPerDay = 86400;
  const std::int32_t wanted = hour * 3600 + minute * 60 + second;
  const std::int32_t ahead = (wanted - door::SessionSecondsSinceMidnight() + kSecondsPerDay) % kSecondsPerDay;
  clock.AdvanceSeconds(static_cast<std::uint32_t>(ahead));
}

}  // namespace testing_support
