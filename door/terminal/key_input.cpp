// Key input from both sides. GetKey is where the door waits: it polls the local
// keyboard and the caller, and on every pass watches the carrier and the inactivity
// limit; every 1000th pass gives the time slice back and refreshes the status line.
// The sysop's hot keys (Alt-C chat, Alt-H hang-up) are handled here. The chat, the
// status line and the next due moment lie above the door terminal and are reached
// through the hook set the session start installs (key_hooks.h).
//
// The caller's bytes go through the key decoder the sysop's terminal uses, so the
// cursor, editing and function keys of the caller's terminal reach GetKey's callers
// as the local keyboard gives them: 0, then the scan code. Bytes outside sequences
// pass unchanged (CP437 as the port delivers it), and sequences the decoder does not
// know are dropped, a cursor position report among them. A lone Esc from the caller
// comes once KeyDecoder::kEscapeWaitMs have passed, or at once when the next byte
// cannot continue a sequence.
#include "door/terminal/key_input.h"

#include <algorithm>
#include <utility>

#include "common/key_decoder.h"
#include "common/text.h"
#include "door/session/door_session.h"
#include "door/session/session_clock.h"
#include "door/terminal/key_hooks.h"
#include "door/terminal/pipe_codes.h"
#include "door/terminal/screen_size.h"
#include "door/terminal/writers.h"
#include "host/fossil.h"
#include "host/multitasker.h"
#include "platform/console/keyboard.h"
#include "platform/console/local_console.h"
#include "platform/console/text_screen.h"
#include "platform/exit_chain.h"
#include "platform/machine.h"

namespace door {

namespace {

constexpr std::int16_t kPollsPerRelease = 1000;
constexpr std::uint32_t kHangUpPauseMs = 1000;
constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::uint8_t kChatEndKey = '.';  // what Alt-C inside the chat returns
constexpr int kNormalEnd = 0;
constexpr std::uint32_t kWatchSliceMs = 50;  // how often a watched wait looks at the session
constexpr const char* kHungUpMessage = "User Hung up!  Returning to BBS!";
// Caller bytes taken from the driver in one look for a key: the longest sequence,
// so one look finishes any key, while a flood still leaves the loop its watch.
constexpr int kCallerBytesPerLook = static_cast<int>(common::KeyGrammar::kMostSequenceBytes);
// Caller bytes a key test (KeyAvailable) takes at most to find a key: bytes that
// make no key (dropped sequences, a run of NULs) must not make a burst of keys
// look finished, as the line editor draws once no key waits; bounded for a flood.
constexpr int kCallerBytesPerKeyTest = 4096;
// While a caller's sequence waits for its rest, each empty pass waits this long on
// the door's clock, so the wait ends without the caller sending more.
constexpr std::uint32_t kSequenceWaitStepMs = 1;

// Calls the installed hook, if any.
void RunHook(void (*KeyHooks::*hook)()) {
  const KeyHooks* hooks = session.KeyWaitHooks;
  if (hooks != nullptr && hooks->*hook != nullptr) (hooks->*hook)();
}

// The status line and the time limit, when the status line is on.
void RefreshStatus() {
  if (session.StatusLineEnabled) RunHook(&KeyHooks::refresh_status);
}

// The caller has gone: the message on the local side only, then the end.
[[noreturn]] void EndOnCarrierLoss() {
  platform::TextScreen& screen = platform::Screen();
  screen.NewLine();
  screen.Write(kHungUpMessage);
  screen.NewLine();
  platform::console::Notice(kHungUpMessage);
  platform::Halt(kNormalEnd);
}

// What one poll found.
struct PollResult {
  std::uint8_t key = 0;
  bool found = false;
};

// Alt-C: runs the whole chat inside this call and then has the screens drawn again,
// or, inside the chat, asks it to end.
void OnAltC(PollResult& r) {
  if (!session.InChat) {
    session.InChat = true;
    RunHook(&KeyHooks::sysop_chat);
    session.InChat = false;
    if (session.RedrawScreen != nullptr) session.RedrawScreen();
    r.key = 0;  // found stays as it was: the same call goes on waiting
  } else {
    session.ChatEndRequested = true;
    r.key = kChatEndKey;
    r.found = true;
  }
}

// Alt-H: drops DTR on a remote line, then pauses; the next carrier test ends the
// session. No key is returned.
void OnAltH(PollResult& r) {
  if (!session.LocalMode) host::FossilDropDtr(session.ComPort);
  platform::SystemTime().Delay(kHangUpPauseMs);
  r.key = platform::kScanAltH;
}

// The scan code of a local extended key: hot keys act, others come in two calls.
void OnExtendedKey(std::uint8_t scan_code, PollResult& r) {
  if (scan_code == platform::kScanAltC && session.SysopKeysEnabled) {
    OnAltC(r);
  } else if (scan_code == platform::kScanAltH) {
    OnAltH(r);
  } else {
    session.PendingKey = scan_code;
    session.PendingKeyValid = true;
    r.key = 0;
    r.found = true;
  }
}

// One local key byte (known to be waiting); an extended key's 0 brings its scan code.
void TakeLocalKey(PollResult& r) {
  platform::Keyboard& keys = platform::Keys();
  session.LastKeyRemote = false;
  const std::uint8_t k = keys.ReadKey();
  if (k == 0 && keys.KeyWaiting()) {
    OnExtendedKey(keys.ReadKey(), r);
    return;
  }
  r.key = k;
  r.found = true;
}

// Moves the caller's received bytes into the key decoder until it has a key, and
// ends a wait that has lasted its time; true when a caller's key is ready. The
// clock is read only for a byte that needs it. byte_waiting: the status has just
// shown a received byte, so the first byte is read without asking again (a key
// read costs the same three driver calls as through RemoteKey).
[[gnu::noinline]] bool TakeCallerBytes(int most_bytes, bool byte_waiting) {
  common::KeyDecoder& keys = session.CallerKeys;
  if (keys.Pending()) keys.Tick(platform::SystemTime().SteadyMs());
  for (int n = 0; !keys.HasKey() && n < most_bytes; ++n) {
    std::uint8_t b = 0;
    if (byte_waiting) {
      host::FossilReadChar(session.ComPort, b);
      byte_waiting = false;
    } else if (!host::RemoteKey(session.ComPort, b)) {
      break;
    }
    keys.Feed(&b, 1, keys.WantsTime(b) ? platform::SystemTime().SteadyMs() : 0);
  }
  return keys.HasKey();
}

// Whether a caller's key is ready, taking received bytes into the decoder. The
// common answer, nothing received and nothing held, costs one status call and
// nothing more: it comes before every byte of a display.
bool CallerKeyReady(int most_bytes) {
  const common::KeyDecoder& keys = session.CallerKeys;
  if (keys.Pending() || keys.HasKey()) return TakeCallerBytes(most_bytes, false);
  if (!host::FossilInputReady(session.ComPort)) return false;
  return TakeCallerBytes(most_bytes, true);
}

// The caller's next key; an extended key's 0 leaves its scan code for the next
// call, as a local one does. The sysop's hot keys are the sysop's alone.
void TakeCallerKey(PollResult& r) {
  common::KeyDecoder& keys = session.CallerKeys;
  r.key = keys.TakeKey();
  if (r.key == common::kExtendedKey) {
    session.PendingKey = keys.TakeKey();
    session.PendingKeyValid = true;
  }
  session.LastKeyRemote = true;
  r.found = true;
}

// One pass of the polling loop. The local console's upkeep (its drawing and the
// end signals) comes before its key test. The local keyboard is looked at first;
// the caller's bytes are read only when no local key waits, so they stay in the
// driver (or the decoder) for the next call and no key is lost.
void Poll(PollResult& r) {
  const bool remote = !session.LocalMode;
  if (remote && !host::FossilCarrier(session.ComPort)) EndOnCarrierLoss();
  platform::console::Tend();
  if (platform::Keys().KeyWaiting()) {
    TakeLocalKey(r);
  } else if (remote && CallerKeyReady(kCallerBytesPerLook)) {
    TakeCallerKey(r);
  } else if (remote && session.CallerKeys.Pending()) {
    platform::SystemTime().Delay(kSequenceWaitStepMs);
  }
  if (++session.PollCounter >= kPollsPerRelease) {
    session.KeyInHand = r.found;
    GiveTimeSlice();
    // A new width first: the status line's own release may sleep until the next
    // due moment, and a size report read by a pass before the release above made
    // that release return at once, so nothing would wake the one after it.
    if (session.RedrawScreen != nullptr && !session.InChat && UpdateScreenWidth()) session.RedrawScreen();
    RefreshStatus();
    session.KeyInHand = false;
    session.PollCounter = 0;
  }
  if (!r.found) CheckInactivity();
}

}  // namespace

// One look at what ends a session, taking no key: a request to end, the carrier,
// the time limit (with the status line) and the inactivity limit.
void WatchSession() {
  platform::ActOnEndSignals();
  if (!session.LocalMode && !host::FossilCarrier(session.ComPort)) EndOnCarrierLoss();
  RefreshStatus();
  CheckInactivity();
}

// A key waits on either side; the pending key does not count, nor caller bytes
// that make no key (yet). It only answers: the caller's bytes it looks at wait in
// the key decoder for the next read, and the console's upkeep is left to the
// calls that may act on what it does (GetKey's passes, a display's break-off test).
bool KeyAvailable() {
  if (!session.LocalMode && CallerKeyReady(kCallerBytesPerKeyTest)) return true;
  return LocalKeyAvailable();
}

bool LocalKeyAvailable() {
  return platform::Keys().KeyWaiting();
}

// Waits for one key from either side; a held-back scan code comes at once.
void GetKey(std::uint8_t& key) {
  if (session.PendingKeyValid) {
    key = session.PendingKey;
    session.PendingKeyValid = false;
    return;
  }
  PollResult r;
  session.LastKeyRemote = false;
  MarkActivity();
  while (!r.found) Poll(r);
  key = r.key;
}

void TakeBackKeys(std::string_view bytes) {
  if (bytes.empty()) return;
  if (session.LocalMode) {
    platform::Keys().TakeBack(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return;
  }
  common::KeyDecoder& keys = session.CallerKeys;
  const std::size_t count = std::min(bytes.size(), keys.InputRoom());
  keys.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), count, platform::SystemTime().SteadyMs());
}

// One pass of the wait GetKey makes, for a caller that has more to do than wait.
bool PollKey(std::uint8_t& key) {
  if (session.PendingKeyValid) {
    key = session.PendingKey;
    session.PendingKeyValid = false;
    return true;
  }
  PollResult r;
  Poll(r);
  if (!r.found) return false;
  key = r.key;
  MarkActivity();
  return true;
}

// Stamps the last activity with the session clock's seconds since midnight, which
// no step of the wall clock moves.
void MarkActivity() { session.LastActivitySeconds = SessionSecondsSinceMidnight(); }

// Seconds since the last stamp; a negative difference has passed midnight.
std::int32_t SecondsSinceActivity() {
  std::int32_t d = SessionSecondsSinceMidnight() - session.LastActivitySeconds;
  if (d < 0) d += kSecondsPerDay;
  return d;
}

// Tries, looks at the session, pauses in short slices, and tries again, until the
// attempt succeeds or the time is up by the steady clock.
bool RetryWhileWatching(std::uint32_t ms, std::uint32_t retry_ms, const std::function<bool()>& attempt) {
  struct TimedWait {
    TimedWait() : outer(std::exchange(session.InTimedWait, true)) {}
    ~TimedWait() { session.InTimedWait = outer; }
    bool outer;
  } timed_wait;
  platform::Clock& clock = platform::SystemTime();
  const std::uint64_t started = clock.SteadyMs();
  std::uint64_t next_try = 0;
  while (true) {
    const std::uint64_t elapsed = clock.SteadyMs() - started;
    if (elapsed >= next_try) {
      if (attempt()) return true;
      next_try = elapsed + retry_ms;
    }
    if (elapsed >= ms) return false;
    WatchSession();
    clock.Delay(static_cast<std::uint32_t>(std::min<std::uint64_t>({kWatchSliceMs, next_try - elapsed, ms - elapsed})));
  }
}

// A watched wait that sleeps as the key wait's release does.
void IdleWhileWatching() {
  WatchSession();
  GiveTimeSlice();
}

// The next due moment handed down (by the installed hook), then the release.
void GiveTimeSlice() {
  RunHook(&KeyHooks::hand_down_next_due);
  host::ReleaseTimeSlice(session.DesqviewPresent, session.HostIdleAvailable);
}

// Ends the session, with a message to both sides, once the limit has passed.
void CheckInactivity() {
  const std::int32_t limit = static_cast<std::int32_t>(session.InactivityMinutes) * 60;
  if (SecondsSinceActivity() < limit) return;
  EndForInactivity();
}

// The inactivity message on both sides, then the end.
void EndForInactivity() {
  DoorNewLine();
  WritePipedLine("|16|12No activity in |11" + common::IntToText(session.InactivityMinutes) +
                 "|12 minutes - quitting!");
  platform::Halt(kNormalEnd);
}

}  // namespace door
