// The multitasker services and the idle release: the answers the door's detection
// gets, a release that returns at once after activity, and one that waits, bounded,
// when the node is idle, ending early when a byte arrives, a signal comes or a held
// key falls due, and otherwise at the second the program's next event is due in.
// Also the short wait for the caller's answer after an echo reaches a door polling
// for a key.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <utility>

#include "platform/machine.h"
#include "platform/multitasker/host_services.h"
#include "tests/platform_fossil/driver_harness.h"

namespace {

using fossil_test::DriverTest;
using fossil_test::kDataReady;
using fossil_test::NowMs;
using fossil_test::SleepMs;

class IdleReleaseTest : public DriverTest {
 protected:
  IdleReleaseTest() { platform::multitasker::InstallHostServices(); }
  // 2Fh AX=1680h; how long it took in milliseconds.
  std::int64_t Release() {
    platform::Registers r;
    r.ax = 0x1680;
    std::int64_t start = NowMs();
    platform::Interrupt(platform::kMultiplexInterrupt, r);
    return NowMs() - start;
  }
};

TEST_F(IdleReleaseTest, HostAnswersAsWindowsEnhancedModeOnDos7) {
  platform::Registers r;
  r.ax = 0x2B01;
  r.cx = 0x4445;
  r.dx = 0x5351;
  platform::Interrupt(platform::kDosInterrupt, r);
  EXPECT_EQ(r.al(), 0xFF) << "no DESQview";
  r = {};
  r.ax = 0x1600;
  platform::Interrupt(platform::kMultiplexInterrupt, r);
  EXPECT_EQ(r.al(), 0x04);
  r = {};
  r.ax = 0x3000;
  platform::Interrupt(platform::kDosInterrupt, r);
  EXPECT_EQ(r.al(), 7);
  r = {};
  r.ax = 0x1000;
  platform::Interrupt(platform::kSystemInterrupt, r);
  EXPECT_EQ(r.ax, 0x1000) << "the DESQview release does nothing";
}

TEST_F(IdleReleaseTest, ReturnsAtOnceAfterActivityAndWaitsWhenIdle) {
  MapCom1();
  ASSERT_TRUE(Init());
  Send("prompt>");
  EXPECT_LT(Release(), 15) << "output since the last release: no wait";
  EXPECT_EQ(CallerReceiveNow(), "prompt>") << "and the output was pushed out";

  std::int64_t idle = Release();
  EXPECT_GE(idle, timings.idle_wait_ms - 5);
  EXPECT_LT(idle, timings.idle_wait_ms + 40);

  // A key read since the last release counts as activity too.
  CallerSend("k");
  EXPECT_LT(Release(), 15) << "the byte ends the wait at once";
  EXPECT_NE(Status() & kDataReady, 0) << "and is already in the receive buffer";
  Fossil(0x02);
  EXPECT_LT(Release(), 15);
}

TEST_F(IdleReleaseTest, AnIdleWaitEndsWhenTheCallerTypes) {
  timings.idle_wait_ms = 800;
  MapCom1();
  ASSERT_TRUE(Init());
  std::thread typist([this] {
    SleepMs(40);
    CallerSend("x");
  });
  std::int64_t took = Release();
  typist.join();
  EXPECT_GE(took, 30);
  EXPECT_LT(took, 200);
  EXPECT_EQ(DoorReceive(1, 10), "x");
}

TEST_F(IdleReleaseTest, ALocalKeyWaitingMeansNoWait) {
  Install("COM1=stdio");  // mapped, never opened: a local session
  EXPECT_GE(Release(), timings.idle_wait_ms - 5);
  keyboard.Type("a");
  EXPECT_LT(Release(), 15);
}

TEST_F(IdleReleaseTest, CarrierLossEndsTheWaitAtOnce) {
  timings.idle_wait_ms = 800;
  MapCom1();
  ASSERT_TRUE(Init());
  std::thread hangup([this] {
    SleepMs(30);
    shutdown(caller_fd, SHUT_RDWR);
  });
  std::int64_t took = Release();
  hangup.join();
  EXPECT_LT(took, 200);
  EXPECT_FALSE(Carrier());
}

// The real clock as the machine's, and its steady milliseconds: the clock whose
// seconds the door counts.
platform::SystemClock real_clock;
std::int64_t DoorClockMs() { return static_cast<std::int64_t>(real_clock.SteadyMs()); }
// The program's next event due in the second `seconds` after the one of from_ms, as
// the door hands it down: that second's first millisecond.
void SetDueIn(int seconds, std::int64_t from_ms = DoorClockMs()) {
  platform::multitasker::SetNextDue(static_cast<std::uint64_t>((from_ms / 1000 + seconds) * 1000));
}

// Due now: no wait. Due in a later second: the wait ends just after that second
// starts, a second short when it is more than one away (the release after it waits
// the last one), so a long sleep never runs late into the second.
TEST_F(IdleReleaseTest, AnIdleWaitEndsAsTheSecondOfTheNextEventStarts) {
  timings.idle_wait_ms = platform::fossil::DriverTimings::kUntilDue;
  platform::GetMachine().clock = &real_clock;
  MapCom1();
  ASSERT_TRUE(Init());
  SetDueIn(0);
  EXPECT_LT(Release(), 15) << "due now";
  for (const int due : {1, 3}) {
    const std::int64_t before = DoorClockMs();
    SetDueIn(due, before);
    Release();
    const std::int64_t after = DoorClockMs();
    EXPECT_EQ(after / 1000 - before / 1000, due == 1 ? 1 : 2) << "due in " << due;
    EXPECT_LT(after % 1000, 40) << "due in " << due << ": ended " << after % 1000 << " ms into its second";
  }
  platform::multitasker::SetNextDue(std::nullopt);
  const std::int64_t before = DoorClockMs();
  Release();
  EXPECT_EQ(DoorClockMs() / 1000 - before / 1000, 1) << "nobody said: the next second";
}

// A keyboard that holds a lone Esc for ms_until_due and, once, raises a signal when
// the release asks it for a key: after the release has looked at the signal flags.
class HoldingKeyboard final : public platform::Keyboard {
 public:
  bool KeyWaiting() override {
    if (signal_to_raise != 0) std::raise(std::exchange(signal_to_raise, 0));
    return false;
  }
  std::uint8_t ReadKey() override { return 0; }
  int MsUntilDue() override { return ms_until_due; }
  int ms_until_due = -1;
  int signal_to_raise = 0;
};

volatile std::sig_atomic_t g_resized = 0;

TEST_F(IdleReleaseTest, ASignalOrAHeldKeyEndsALongWaitAtOnce) {
  timings.idle_wait_ms = 3000;
  MapCom1();
  ASSERT_TRUE(Init());
  HoldingKeyboard keys;
  platform::GetMachine().keyboard = &keys;

  struct sigaction on_resize {}, before {};
  on_resize.sa_handler = [](int) { g_resized = 1; };
  sigemptyset(&on_resize.sa_mask);
  ASSERT_EQ(sigaction(SIGWINCH, &on_resize, &before), 0);
  keys.signal_to_raise = SIGWINCH;
  EXPECT_LT(Release(), 200) << "a signal that came during the look ends the wait";
  EXPECT_EQ(g_resized, 1) << "and was let in by it";
  sigaction(SIGWINCH, &before, nullptr);

  keys.ms_until_due = 50;
  const std::int64_t took = Release();
  EXPECT_GE(took, 40);
  EXPECT_LT(took, 300) << "a lone Esc held by the local keyboard becomes a key on time";
}

// A status call that sends out the door's echo while it polls for a key (the third
// status call in a row: the key wait asks twice a pass) waits for the caller's
// answer, bounded, once per echo; the status calls of a display (one between every
// two bytes, two where a More prompt took a line end's place) never wait.
TEST_F(DriverTest, AfterAnEchoTheKeyWaitGivesTheProcessorUpUntilTheCallerAnswers) {
  timings.answer_wait_us = 150000;
  MapCom1();
  ASSERT_TRUE(Init());

  Send("a");
  Status();
  Status();
  std::int64_t start = NowMs();
  Status();
  std::int64_t took = NowMs() - start;
  EXPECT_EQ(CallerReceiveNow(), "a") << "the echo went out before the wait";
  EXPECT_GE(took, 140) << "no answer: the wait runs to its bound";
  EXPECT_LT(took, 400);
  start = NowMs();
  Status();
  EXPECT_LT(NowMs() - start, 15) << "once per echo";

  Send("b");
  Status();
  Status();
  std::thread typist([this] {
    SleepMs(30);
    CallerSend("k");
  });
  start = NowMs();
  std::uint16_t status = Status();
  took = NowMs() - start;
  typist.join();
  EXPECT_GE(took, 20);
  EXPECT_LT(took, 120) << "the caller's next key ends the wait";
  EXPECT_NE(status & kDataReady, 0) << "and is there at once";
  EXPECT_EQ(DoorReceive(1, 10), "k");

  start = NowMs();
  for (int i = 0; i < 200; ++i) {
    Send("x");
    Status();
    if (i % 23 == 0) Status();  // the key test after a More prompt's key, then the next byte's
  }
  EXPECT_LT(NowMs() - start, 100) << "a display's status calls do not wait, at a page turn neither";
  EXPECT_EQ(CallerReceiveNow(), "b");
  PollLine();
  EXPECT_EQ(CallerReceive(200), std::string(200, 'x'));
}

}  // namespace
