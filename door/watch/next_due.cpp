// The door's next timed event. Everything GetKey watches by the clock counts whole
// seconds: the inactivity limit falls due in the second SecondsSinceActivity
// reaches it, and the minutes left change only when the session's minute turns.
#include "door/watch/next_due.h"

#include <algorithm>

#include "door/session/door_session.h"
#include "door/terminal/key_input.h"
#include "door/watch/time_accounting.h"
#include "host/multitasker.h"
#include "platform/machine.h"

namespace door {

namespace {
constexpr std::int32_t kSecondsPerMinute = 60;
constexpr std::uint64_t kMsPerSecond = 1000;
}  // namespace

std::int32_t SecondsUntilDue() {
  // Keys the door holds (the key the releasing pass found, a caller's bytes taken
  // into the decoder, a held-back scan code) are due at once: the driver no longer
  // shows them. A timed wait of the door's own paces itself in short slices; its
  // releases must not sleep past its next try.
  const common::KeyDecoder& keys = session.CallerKeys;
  if (session.KeyInHand || keys.HasKey() || keys.Pending() || session.PendingKeyValid || session.InTimedWait) return 0;
  std::int32_t due = static_cast<std::int32_t>(session.InactivityMinutes) * kSecondsPerMinute - SecondsSinceActivity();
  if (session.StatusLineEnabled) {
    const bool stale = session.StatusRedrawNeeded || MinutesLeft() != session.StatusMinutesLeft;
    due = std::min(due, stale ? 0 : SecondsToNextMinute());
  }
  return std::max(due, 0);
}

// The current second of the steady clock (which the session clock's seconds turn
// with) moved on by the answer, as its first millisecond.
void HandDownNextDue() {
  const std::uint64_t second = platform::SystemTime().SteadyMs() / kMsPerSecond;
  host::SetNextDue((second + static_cast<std::uint64_t>(SecondsUntilDue())) * kMsPerSecond);
}

}  // namespace door
