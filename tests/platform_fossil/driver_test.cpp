// The FOSSIL driver on real channels: bytes both ways through 01h/02h/03h with
// buffering, carrier loss, release and retake, the bounded waits, DTR and a pty.
#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "platform/exit_chain.h"
#include "platform/fossil/child_channels.h"
#include "platform/fossil/handed_over_channel.h"
#include "platform/fossil/idle_release.h"
#include "platform/fossil/input_signal.h"
#include "tests/platform_fossil/driver_harness.h"

namespace {

using fossil_test::DriverTest;
using fossil_test::kDataReady;
using fossil_test::NowMs;
using fossil_test::SleepMs;

TEST_F(DriverTest, OnlyMappedPortsAnswer) {
  MapCom1("", ";COM3=/nonexistent/ttyS9");
  EXPECT_FALSE(Init(1)) << "COM2 is not in the map";
  EXPECT_FALSE(Init(2)) << "a device that cannot open does not answer";
  EXPECT_EQ(Status(), 0) << "a port never opened reports nothing";
  platform::Registers r = Fossil(0x04);
  EXPECT_EQ(r.ax, 0x1954);
}

TEST_F(DriverTest, OutputIsBufferedUntilTheDoorPolls) {
  MapCom1();
  ASSERT_TRUE(Init());
  Send("hello");
  EXPECT_EQ(CallerReceiveNow(), "") << "no system call per byte";
  // A display asks for the status before every byte: nothing goes out per byte.
  for (char c : std::string(" world")) {
    Status();
    Send(std::string(1, c));
  }
  EXPECT_EQ(CallerReceiveNow(), "");
  Status();
  Status();  // two key tests in a row, as where a More prompt took a line end's place
  EXPECT_EQ(CallerReceiveNow(), "");
  Status();  // the third status call in a row: the door waits for a key, out it goes
  EXPECT_EQ(CallerReceive(11), "hello world");
}

TEST_F(DriverTest, LargeOutputArrivesWholeAndInOrder) {
  MapCom1();
  ASSERT_TRUE(Init());
  std::string text;
  for (int i = 0; i < 60000; ++i) text.push_back(static_cast<char>('A' + i % 26));
  Send(text);
  Fossil(0x08);
  EXPECT_EQ(CallerReceive(text.size()), text);
}

TEST_F(DriverTest, RawInputArrivesAsSentButForTheEnter) {
  MapCom1();
  ASSERT_TRUE(Init());
  EXPECT_EQ(Status() & kDataReady, 0);
  const std::string bytes("a\r\n\xFF\xFB\x01\r\0z", 9);
  CallerSend(bytes);
  // Only the client's Enter is folded: CR LF is one CR; the NUL after a CR stays.
  const std::string expected("a\r\xFF\xFB\x01\r\0z", 8);
  EXPECT_EQ(DoorReceive(expected.size()), expected);
  EXPECT_EQ(Status() & kDataReady, 0);
}

TEST_F(DriverTest, CarrierLostWhenTheCallerCloses) {
  MapCom1();
  ASSERT_TRUE(Init());
  EXPECT_TRUE(Carrier());
  CallerSend("bye");
  CallerClose();
  EXPECT_TRUE(CarrierGoneWithin(200));
  // What came before the hang-up is still there to read; output is dropped.
  EXPECT_EQ(DoorReceive(3), "bye");
  Send("lost");
  std::int64_t start = NowMs();
  Fossil(0x08);
  EXPECT_LT(NowMs() - start, 50) << "no flush wait without carrier";
}

TEST_F(DriverTest, EndOfInputIsCarrierLoss) {
  MapCom1();
  ASSERT_TRUE(Init());
  shutdown(caller_fd, SHUT_WR);
  EXPECT_TRUE(CarrierGoneWithin(200));
}

TEST_F(DriverTest, HangupSignalIsCarrierLossAndTerminateEndsTheProgram) {
  MapCom1();
  ASSERT_TRUE(Init());
  platform::InstallEndSignals();
  std::raise(SIGHUP);
  EXPECT_FALSE(Carrier());
  std::raise(SIGTERM);
  EXPECT_EQ(ExitCodeOf([&] { Status(); }), 0) << "a status call is a safe point for SIGTERM";
}

// The kernel's own SIGHUP, as the controlling terminal's hang-up sends it.
void KernelHangup() {
  siginfo_t info{};
  info.si_signo = SIGHUP;
  info.si_code = SI_KERNEL;
  syscall(SYS_rt_sigqueueinfo, getpid(), SIGHUP, &info);
}

// The controlling terminal hanging up (the sysop closed the console's window) is
// carrier loss while no caller has a channel of its own, and not once one has: the
// caller on a socket stays. A SIGHUP a process sends is carrier loss either way.
TEST_F(DriverTest, TheTerminalsOwnHangupIsNoCarrierLossForACallerOnItsOwnChannel) {
  platform::InstallEndSignals();
  KernelHangup();
  EXPECT_TRUE(platform::HangupSignalled()) << "no caller yet: nobody is left";
  platform::ResetEndSignals();

  MapCom1();
  ASSERT_TRUE(Init());
  KernelHangup();
  EXPECT_TRUE(platform::TerminalHangupSignalled());
  EXPECT_FALSE(platform::HangupSignalled());
  EXPECT_TRUE(Carrier()) << "the caller on its own channel stays";
  std::raise(SIGHUP);
  EXPECT_FALSE(Carrier()) << "the BBS's SIGHUP";
}

TEST_F(DriverTest, DtrDropSendsWhatWasQueuedThenHangsUp) {
  MapCom1();
  ASSERT_TRUE(Init());
  Send("goodbye");
  Fossil(0x06, 0);
  EXPECT_FALSE(Carrier());
  EXPECT_EQ(CallerReceive(100), "goodbye") << "then end of file for the caller";
}

TEST_F(DriverTest, ReleaseHandsTheChannelOverAndInitTakesItBack) {
  MapCom1(",utf8");
  ASSERT_TRUE(Init());
  EXPECT_TRUE(platform::fossil::ReleasedChannels().empty());
  Send("before");
  Fossil(0x05);
  EXPECT_EQ(CallerReceive(6), "before") << "release pushes pending output";
  EXPECT_EQ(fcntl(door_fd, F_GETFL) & O_NONBLOCK, 0) << "the child gets a blocking descriptor";

  auto channels = platform::fossil::ReleasedChannels();
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].descriptor, door_fd);
  EXPECT_EQ(platform::fossil::ChildPortEntry(channels[0], 3), "COM1=fd:3,raw,utf8");

  // While released the driver does not read: the child would get these bytes.
  CallerSend("k");
  SleepMs(5);
  EXPECT_EQ(PollLine() & kDataReady, 0);
  char b = 0;
  ASSERT_EQ(read(door_fd, &b, 1), 1);
  EXPECT_EQ(b, 'k');

  ASSERT_TRUE(Init());
  EXPECT_TRUE(platform::fossil::ReleasedChannels().empty());
  EXPECT_NE(fcntl(door_fd, F_GETFL) & O_NONBLOCK, 0);
  CallerSend("m");
  EXPECT_EQ(DoorReceive(1), "m");
}

// A socket's input raises the door's signal while output runs, so output reads the
// channel only once something came; a key typed during output is still seen within
// a few looks, the wait for a key is never broken by the signal, and the channel's
// signal number, owner and flags are given back as they were at every release.
TEST_F(DriverTest, ASocketSignalsItsInputWhileHeldAndIsGivenBackAsItWas) {
  MapCom1();
  const f_owner_ex theirs{F_OWNER_PID, getppid()};
  ASSERT_EQ(fcntl(door_fd, F_SETOWN_EX, &theirs), 0);
  ASSERT_EQ(fcntl(door_fd, F_SETSIG, SIGUSR2), 0);
  const int their_flags = fcntl(door_fd, F_GETFL);
  const auto given_back = [&](const char* when) {
    f_owner_ex owner{};
    ASSERT_EQ(fcntl(door_fd, F_GETOWN_EX, &owner), 0);
    EXPECT_EQ(owner.pid, theirs.pid) << when;
    EXPECT_EQ(fcntl(door_fd, F_GETSIG), SIGUSR2) << when;
    EXPECT_EQ(fcntl(door_fd, F_GETFL), their_flags) << when;
  };

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Init());
    f_owner_ex owner{};
    ASSERT_EQ(fcntl(door_fd, F_GETOWN_EX, &owner), 0);
    EXPECT_EQ(owner.pid, getpid());
    EXPECT_NE(fcntl(door_fd, F_GETSIG), SIGUSR2);
    EXPECT_EQ(fcntl(door_fd, F_GETFL) & O_ASYNC, 0) << "not before output runs";

    // Output long enough for its first looks at the channel to find nothing.
    for (const std::int64_t quiet = NowMs(); NowMs() - quiet < 30;) {
      Fossil(0x01, 'x');
      ASSERT_EQ(Status() & kDataReady, 0);
      CallerReceiveNow();  // the caller keeps up, as a terminal does
    }
    EXPECT_NE(fcntl(door_fd, F_GETFL) & O_ASYNC, 0) << "while output runs";
    const std::uint32_t signals = platform::fossil::ChannelInputSignals();
    CallerSend("k");
    // Output as a display makes it: a byte, then the key test.
    bool seen = false;
    const std::int64_t start = NowMs();
    while (!seen && NowMs() - start < 1000) {
      Fossil(0x01, 'x');
      seen = (Status() & kDataReady) != 0;
      CallerReceiveNow();
    }
    EXPECT_TRUE(seen) << "round " << round;
    EXPECT_NE(platform::fossil::ChannelInputSignals(), signals);
    EXPECT_EQ(DoorReceive(1), "k");
    platform::fossil::IdleRelease(1);
    EXPECT_EQ(fcntl(door_fd, F_GETFL) & O_ASYNC, 0) << "in the wait for a key";
    Fossil(0x05);
    CallerReceiveNow();
    given_back(round == 0 ? "after the first release" : "after the second release");
  }
}

// While a program runs on a released port, the door looks for the caller's hang-up
// without reading: the bytes the caller typed stay for the program, and a hang-up is
// carrier loss once the port is taken back.
TEST_F(DriverTest, ReleasedChannelShowsTheHangUpWithoutBeingRead) {
  MapCom1();
  ASSERT_TRUE(Init());
  Fossil(0x05);
  CallerSend("typed");
  SleepMs(5);
  EXPECT_FALSE(platform::fossil::CheckReleasedChannels());
  char typed[8] = {};
  ASSERT_EQ(read(door_fd, typed, sizeof typed), 5) << "the look read nothing of the caller's";
  EXPECT_EQ(std::string(typed, 5), "typed");

  CallerSend("more");
  CallerClose();
  EXPECT_TRUE(platform::fossil::CheckReleasedChannels());
  ASSERT_TRUE(Init());
  EXPECT_FALSE(Carrier());
  EXPECT_EQ(Status() & kDataReady, 0) << "what came before the hang-up is no key for the door";
}

// Each kind of channel tells its hang-up without a read: a socket its peer's end of
// sending, a pty the close of its master.
TEST_F(DriverTest, ReleasedSocketAndPtyShowTheirHangUps) {
  MapCom1();
  ASSERT_TRUE(Init());
  Fossil(0x05);
  shutdown(caller_fd, SHUT_WR);
  EXPECT_TRUE(platform::fossil::CheckReleasedChannels()) << "a socket whose caller stopped sending";

  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  close(slave);
  Install(std::string("COM2=") + name);
  ASSERT_TRUE(Init(1));
  Fossil(0x05, 0, 1);
  EXPECT_FALSE(platform::fossil::CheckReleasedChannels());
  close(master);
  EXPECT_TRUE(platform::fossil::CheckReleasedChannels()) << "a pty whose master closed";
}

// How far past its bound a give-up may come on a busy machine; a hang never comes.
constexpr std::int64_t kSlackMs = 1500;

// Shrinks the socket buffers so a caller that does not read fills them quickly.
void ShrinkBuffers(int door_fd, int caller_fd) {
  int small = 4096;
  setsockopt(door_fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(caller_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
}

TEST_F(DriverTest, ACallerThatNeverReadsCannotHangTheDoor) {
  MapCom1();
  ShrinkBuffers(door_fd, caller_fd);
  ASSERT_TRUE(Init());
  std::int64_t start = NowMs();
  Send(std::string(200000, 'x'));  // far more than the buffers hold
  std::int64_t took = NowMs() - start;
  EXPECT_GE(took, timings.send_timeout_ms - 20);
  // Well short of a hang, with room for a loaded machine and the sanitizers.
  EXPECT_LT(took, timings.send_timeout_ms + kSlackMs);
  EXPECT_FALSE(Carrier()) << "after the send timeout the carrier is gone";
}

TEST_F(DriverTest, FlushGivesUpAfterItsBound) {
  MapCom1();
  ShrinkBuffers(door_fd, caller_fd);
  ASSERT_TRUE(Init());
  Send(std::string(20000, 'y'));  // fits the driver's buffer, not the socket's
  std::int64_t start = NowMs();
  Fossil(0x08);
  std::int64_t took = NowMs() - start;
  EXPECT_GE(took, timings.flush_bound_ms - 20);
  EXPECT_LT(took, timings.flush_bound_ms + kSlackMs);
  EXPECT_TRUE(Carrier()) << "a stalled flush is not a hang-up by itself";
  // The driver's buffer was given up: the next flush has nothing to wait for.
  start = NowMs();
  Fossil(0x08);
  EXPECT_LT(NowMs() - start, 50);
}

TEST_F(DriverTest, ShutdownFlushIsBoundedToo) {
  MapCom1();
  ShrinkBuffers(door_fd, caller_fd);
  ASSERT_TRUE(Init());
  Send(std::string(20000, 'z'));
  std::int64_t start = NowMs();
  platform::fossil::ShutdownDriver();
  EXPECT_LT(NowMs() - start, timings.flush_bound_ms + 200);
  EXPECT_EQ(fcntl(door_fd, F_GETFL) & O_NONBLOCK, 0) << "the descriptor's mode is put back";
}

TEST_F(DriverTest, PtySlaveByPathWorksAndItsHangUpIsCarrierLoss) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  close(slave);  // the driver opens the slave by its path
  Install(std::string("COM2=") + name);
  ASSERT_TRUE(Init(1));
  Fossil(0x00, 0xE3, 1);  // a rate on a line without modem lines changes nothing

  const std::string typed("dir\r");
  ASSERT_EQ(write(master, typed.data(), typed.size()), 4);
  EXPECT_EQ(DoorReceive(4, 500, 1), "dir\r") << "raw mode: no line editing, CR unchanged";

  for (char c : std::string("ok\n")) Fossil(0x01, static_cast<std::uint8_t>(c), 1);
  Fossil(0x08, 0, 1);
  char buf[16] = {};
  SleepMs(5);
  ssize_t n = read(master, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "ok\n") << "no output processing either";

  close(master);
  bool gone = false;
  for (std::int64_t end = NowMs() + 300; !gone && NowMs() < end; SleepMs(1)) gone = !(PollLine(1) & fossil_test::kCarrier);
  EXPECT_TRUE(gone);
}

// A channel the BBS hands over: a telnet handle gets the character-mode offers, a
// serial line passes bytes as sent, the setting's own COM1 wins, and a descriptor
// that is not open is refused.
TEST_F(DriverTest, HandedOverChannelBecomesThePortsChannel) {
  using platform::fossil::HandedOverLine;
  using platform::fossil::HandOverChannel;
  using platform::fossil::HandOverResult;
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  door_fd = fds[0];
  caller_fd = fds[1];

  Install("");
  EXPECT_EQ(HandOverChannel(0, door_fd, HandedOverLine::kTelnet), HandOverResult::kTaken);
  ASSERT_TRUE(Init());
  EXPECT_EQ(Fossil(0x04, 0, 1).ax, 0) << "the default for every port gave way to the handed-over channel";
  EXPECT_EQ(CallerReceive(9), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x1F")
      << "IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD, IAC DO NAWS";
  CallerSend("a\r\0");
  EXPECT_EQ(DoorReceive(2), "a\r") << "telnet's CR NUL arrives as CR";

  // The setting's own COM1 wins: its descriptor stays the channel.
  int other[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
  Install("COM1=fd:" + std::to_string(other[0]) + ",raw");
  EXPECT_EQ(HandOverChannel(0, door_fd, HandedOverLine::kTelnet), HandOverResult::kSettingWins);
  ASSERT_TRUE(Init());
  Send("map");
  Fossil(0x08);
  char buf[8] = {};
  SleepMs(5);
  EXPECT_EQ(recv(other[1], buf, sizeof buf, MSG_DONTWAIT), 3);
  EXPECT_EQ(CallerReceiveNow(), "");
  platform::fossil::ShutdownDriver();
  close(other[0]);
  close(other[1]);

  Install("COM2=stdio");
  EXPECT_EQ(HandOverChannel(0, -1, HandedOverLine::kTelnet), HandOverResult::kNotOpen);
  EXPECT_EQ(HandOverChannel(0, other[0], HandedOverLine::kSerial), HandOverResult::kNotOpen);
  EXPECT_FALSE(Init()) << "a refused hand-over leaves COM1 unmapped";
}

TEST_F(DriverTest, HandedOverSerialLinePassesBytesAsSent) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Install("");
  ASSERT_EQ(platform::fossil::HandOverChannel(0, slave, platform::fossil::HandedOverLine::kSerial),
            platform::fossil::HandOverResult::kTaken);
  ASSERT_TRUE(Init());
  const std::string typed("\xFF\xFB\x01\r\0");
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  EXPECT_EQ(DoorReceive(typed.size()), typed) << "no telnet on a serial line, raw mode on it";
  Send("ok\n");
  Fossil(0x08);
  char buf[16] = {};
  SleepMs(5);
  const ssize_t n = read(master, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "ok\n");
  platform::fossil::ShutdownDriver();
  close(master);
  close(slave);
}

}  // namespace
