// GetKey and its watchers, driven by the fake keyboard, the fake caller and the
// manual clock; the 1000th-pass release is observed through interrupt 2Fh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/key_decoder.h"
#include "door/session/door_session.h"
#include "door/start/session_hooks.h"
#include "door/terminal/key_input.h"
#include "tests/door_terminal/terminal_test_support.h"
#include "tests/support/door_fixture.h"

namespace {

using door::GetKey;
using door::KeyAvailable;
using door::session;
using terminal_test::ReleaseWatch;

class KeyInput : public testing_support::DoorFixture {
 protected:
  void SetUp() override {
    StartRemoteAnsiSession();
    session.StatusLineEnabled = false;
    session.HostIdleAvailable = true;  // releases go through interrupt 2Fh
    door::InstallKeyHooks();           // the chat and the status line, as in a session
  }

  std::uint8_t Key() {
    std::uint8_t k = 0xEE;
    GetKey(k);
    return k;
  }

  bool ScreenShows(const std::string& text) const {
    for (int row = 1; row <= 25; ++row) {
      if (ScreenRow(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(KeyInput, LocalExtendedKeyComesInTwoCallsTheSecondWithoutWaiting) {
  keyboard.Press(platform::kScanUp);
  EXPECT_EQ(Key(), 0);
  EXPECT_TRUE(session.PendingKeyValid);
  EXPECT_FALSE(KeyAvailable()) << "the pending key does not count as waiting";
  const std::int32_t stamp = session.LastActivitySeconds;
  clock.AdvanceSeconds(400);  // past the inactivity limit: the second call must not poll
  session.LastKeyRemote = true;
  EXPECT_EQ(Key(), platform::kScanUp);
  EXPECT_FALSE(session.PendingKeyValid);
  EXPECT_EQ(session.LastActivitySeconds, stamp);
  EXPECT_TRUE(session.LastKeyRemote) << "a pending key leaves LastKeyRemote as it was";
}

// The caller's terminal's keys come as the local keyboard's do: 0, then the scan
// code at once; bytes outside sequences come as sent.
TEST_F(KeyInput, CallerSequencesArriveAsZeroAndTheScanCode) {
  const std::pair<const char*, std::uint8_t> keys[] = {
      {"\x1b[A", platform::kScanUp}, {"\x1bOB", platform::kScanDown}, {"\x1b[3~", platform::kScanDel}};
  for (const auto& [sequence, scan] : keys) {
    fossil.Type(sequence);
    EXPECT_EQ(Key(), 0) << sequence;
    EXPECT_TRUE(session.PendingKeyValid);
    EXPECT_FALSE(KeyAvailable()) << "the scan code does not count as waiting";
    EXPECT_EQ(Key(), scan);
    EXPECT_TRUE(session.LastKeyRemote);
  }
  fossil.Type("a\x9b\x7f");
  EXPECT_EQ(Key(), 'a');
  EXPECT_EQ(Key(), 0x9B) << "CP437 bytes pass unchanged";
  EXPECT_EQ(Key(), 0x7F) << "DEL passes unchanged";
}

// A DOS terminal sends an extended key as 0 and the scan code: it stays one key.
TEST_F(KeyInput, CallerZeroAndScanCodeStayOneKey) {
  fossil.Type(std::string("\0H", 2));
  EXPECT_EQ(Key(), 0);
  EXPECT_EQ(Key(), platform::kScanUp);
}

// A caller's lone Esc comes once its wait has passed on the door's clock, without
// the caller sending more; an Esc the next byte cannot continue comes at once.
TEST_F(KeyInput, CallerLoneEscapeComesAfterItsWaitWithoutMoreBytes) {
  fossil.Type("\x1b");
  const std::uint64_t before = clock.SteadyMs();
  EXPECT_EQ(Key(), 0x1B);
  EXPECT_GE(clock.SteadyMs() - before, common::KeyDecoder::kEscapeWaitMs);
  EXPECT_LE(clock.SteadyMs() - before, common::KeyDecoder::kEscapeWaitMs + 5);
  fossil.Type("\x1bx");
  const std::uint64_t again = clock.SteadyMs();
  EXPECT_EQ(Key(), 0x1B);
  EXPECT_EQ(Key(), 'x');
  EXPECT_EQ(clock.SteadyMs(), again) << "no wait when the next byte ends the Esc";
}

// A caller's terminal answers a position request an ANSI file makes: the report
// is no key, so a display that looks for a break-off key goes on.
TEST_F(KeyInput, CursorPositionReportIsNoKey) {
  fossil.Type("\x1b[12;40R\x1b[99x");
  for (int look = 0; look < 4; ++look) EXPECT_FALSE(KeyAvailable());
  EXPECT_TRUE(fossil.input.empty());
  fossil.Type("k");
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(Key(), 'k');
}

// A key test comes before every byte of a display: with nothing received it costs
// one status call and nothing else, and a received byte is read with the same three
// calls as through RemoteKey (status, status, receive), whatever the decoder holds.
TEST_F(KeyInput, KeyTestCostsOneStatusCallAndAReadTheCallsOfRemoteKey) {
  auto functions = [this] {
    std::vector<std::uint8_t> f;
    for (const auto& call : fossil.calls) f.push_back(call.function);
    fossil.calls.clear();
    return f;
  };
  functions();
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(functions(), (std::vector<std::uint8_t>{0x03})) << "nothing received";
  fossil.Type("k");
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(functions(), (std::vector<std::uint8_t>{0x03, 0x03, 0x02})) << "a received key";
  EXPECT_TRUE(KeyAvailable());
  EXPECT_TRUE(functions().empty()) << "the decoder holds the key: the driver is not asked";
  EXPECT_EQ(Key(), 'k');
  functions();  // GetKey's own look at the carrier
  fossil.Type("\x1b[");
  EXPECT_FALSE(KeyAvailable()) << "a sequence's start is no key yet";
  EXPECT_EQ(functions(), (std::vector<std::uint8_t>{0x03, 0x03, 0x02, 0x03, 0x03, 0x02, 0x03}));
  fossil.Type("A");
  EXPECT_TRUE(KeyAvailable()) << "its rest, while the decoder waits for it";
  EXPECT_EQ(functions(), (std::vector<std::uint8_t>{0x03, 0x03, 0x02}));
}

// Regression (found by fuzzing the line editor): a run of bytes that make no key
// (NUL pairs, which are no extended key) longer than one look made a key test say
// no key waits though keys followed, so a pasted line was drawn more than once.
TEST_F(KeyInput, BytesThatMakeNoKeyDoNotHideTheKeysAfterThem) {
  fossil.Type(std::string(80, '\0') + "k");
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(Key(), 'k');
}

// Regression: a poll that found keys on both sides used to drop the caller's byte
// and report the local key as the caller's.
TEST_F(KeyInput, LocalKeyAndCallerByteInOnePollLoseNothing) {
  fossil.Type("r");
  keyboard.Type("l");
  EXPECT_EQ(Key(), 'l');
  EXPECT_FALSE(session.LastKeyRemote);
  EXPECT_EQ(fossil.input.size(), 1u) << "the caller's byte stays in the driver";
  EXPECT_EQ(Key(), 'r');
  EXPECT_TRUE(session.LastKeyRemote);
  keyboard.Type("m");
  EXPECT_EQ(Key(), 'm');
  EXPECT_FALSE(session.LastKeyRemote);
}

TEST_F(KeyInput, LocalSessionNeverTouchesTheFossil) {
  StartLocalAnsiSession();
  fossil.carrier = false;
  fossil.Type("r");
  keyboard.Type("k");
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(Key(), 'k');
  EXPECT_FALSE(session.LastKeyRemote);
  keyboard.Press(platform::kScanAltH);
  keyboard.Type("y");
  EXPECT_EQ(Key(), 'y') << "Alt-H returns no key and the call waits on";
  EXPECT_EQ(clock.DelayedMs(), 1000u);
  EXPECT_TRUE(fossil.calls.empty());
}

TEST_F(KeyInput, CarrierLossWritesTheLocalMessageOnlyAndEndsWithZero) {
  screen.Write("hello");
  fossil.carrier = false;
  fossil.Type("x");
  EXPECT_EQ(ExitCodeOf([&] { Key(); }), 0);
  EXPECT_EQ(ScreenRow(1), "hello");
  EXPECT_EQ(ScreenRow(2), "User Hung up!  Returning to BBS!");
  EXPECT_EQ(screen.WhereY(), 3);
  EXPECT_EQ(fossil.output, "");
  EXPECT_EQ(fossil.CountCalls(0x02), 0) << "no byte is read once the carrier is gone";
}

TEST_F(KeyInput, AltHDropsDtrPausesAndTheNextPollSeesTheHangUp) {
  keyboard.Press(platform::kScanAltH);
  EXPECT_EQ(ExitCodeOf([&] { Key(); }), 0);
  EXPECT_TRUE(fossil.dtr_dropped);
  EXPECT_EQ(clock.DelayedMs(), 1000u);
  EXPECT_TRUE(ScreenShows("User Hung up!  Returning to BBS!"));
}

TEST_F(KeyInput, AltCRunsTheChatInsideTheCallWhichThenWaitsOn) {
  keyboard.Press(platform::kScanAltC);
  keyboard.Type("hi\x1b");  // the chat's keys; ESC ends it
  fossil.Type("x");         // the key the original caller of GetKey receives
  EXPECT_EQ(Key(), 'x');
  EXPECT_TRUE(session.LastKeyRemote);
  EXPECT_FALSE(session.InChat);
  EXPECT_TRUE(ScreenShows("You are now in CHAT, ALT-C quits"));
  EXPECT_TRUE(ScreenShows("Chat with ya later.."));
}

TEST_F(KeyInput, AltCInsideTheChatRequestsItsEnd) {
  session.InChat = true;
  keyboard.Press(platform::kScanAltC);
  EXPECT_EQ(Key(), '.');
  EXPECT_TRUE(session.ChatEndRequested);
  EXPECT_FALSE(session.PendingKeyValid);
}

TEST_F(KeyInput, AltCWithSysopKeysOffIsAnOrdinaryExtendedKey) {
  session.SysopKeysEnabled = false;
  keyboard.Press(platform::kScanAltC);
  EXPECT_EQ(Key(), 0);
  EXPECT_EQ(Key(), platform::kScanAltC);
  EXPECT_FALSE(session.ChatEndRequested);
}

TEST_F(KeyInput, EveryThousandthPassReleasesWhicheverCallItFallsIn) {
  ReleaseWatch watch;
  for (int call = 1; call <= 2000; ++call) {
    keyboard.Type("a");
    Key();
    const int expected = call / 1000;
    if (call == 999 || call == 1000 || call == 1999 || call == 2000) {
      EXPECT_EQ(watch.releases, expected) << call;
    }
  }
  EXPECT_EQ(session.PollCounter, 0);
  // A waiting call counts its empty passes too: the key typed at the release is
  // found on the pass after it.
  session.PollCounter = 990;
  watch.on_release = [&] { keyboard.Type("z"); };
  EXPECT_EQ(Key(), 'z');
  EXPECT_EQ(watch.releases, 3);
  EXPECT_EQ(session.PollCounter, 1);
}

TEST_F(KeyInput, TheThousandthPassRefreshesTheStatusLine) {
  session.StatusLineEnabled = true;
  session.StatusRedrawNeeded = true;
  session.StartHour = 12;  // the manual clock starts at noon
  session.UserFullName = "Ann Caller";
  session.PollCounter = 998;
  keyboard.Type("a");
  Key();
  EXPECT_EQ(ScreenRow(25), "") << "pass 999 draws nothing";
  keyboard.Type("a");
  Key();
  EXPECT_NE(ScreenRow(25).find("Time Left:"), std::string::npos);
}

TEST_F(KeyInput, InactivityAcrossMidnightEndsAfterExactlyTheLimit) {
  ReleaseWatch watch;
  watch.on_release = [&] { clock.AdvanceSeconds(1); };
  StartClockAt(23, 58, 0);
  EXPECT_EQ(ExitCodeOf([&] { Key(); }), 0);
  const platform::TimeOfDay now = clock.Now();
  EXPECT_EQ(now.hour * 3600 + now.minute * 60 + now.second, 180) << "300 seconds after 23:58:00";
  EXPECT_EQ(fossil.output,
            "\r\n\x1b[40m\x1b[1;31mNo activity in \x1b[1;36m5\x1b[1;31m minutes - quitting!\r\n");
  EXPECT_EQ(ScreenRow(2), "No activity in 5 minutes - quitting!");
  EXPECT_EQ(screen.AttrAt(1, 2), 0x0C);
  EXPECT_EQ(screen.AttrAt(16, 2), 0x0B);
}

TEST_F(KeyInput, SecondsSinceActivityWrapsOnceAtMidnight) {
  StartClockAt(23, 59, 50);
  door::MarkActivity();
  EXPECT_EQ(session.LastActivitySeconds, 86390);
  PassTimeTo(0, 0, 5);
  EXPECT_EQ(door::SecondsSinceActivity(), 15);
}

// Steps of the wall clock during a wait end no session and move the limit by
// nothing: a step back once read as a day without a key, a step forward as idle
// time. Only the time that really passes counts.
TEST_F(KeyInput, StepsOfTheWallClockLeaveTheInactivityLimitAlone) {
  StartClockAt(1, 59, 30);
  door::MarkActivity();
  clock.AdvanceSeconds(100);
  for (const std::int64_t step : {-1, -5, -3600, 3600, 6 * 60, 86400}) {
    clock.StepSeconds(step);
    EXPECT_EQ(door::SecondsSinceActivity(), 100) << "after a step of " << step << " s";
    EXPECT_EQ(ExitCodeOf([] { door::CheckInactivity(); }), -1) << "after a step of " << step << " s";
  }
  clock.AdvanceSeconds(200);
  EXPECT_EQ(ExitCodeOf([] { door::CheckInactivity(); }), 0) << "300 real seconds end it";
}

}  // namespace
