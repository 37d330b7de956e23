/*
 * Plays both ends of a line in one thread: the door's side makes FOSSIL interrupt calls, the
 * caller's side reads and writes the other socket directly. Door calls go through Fossil, and the
 * waiting helpers repeat PollLine until a steady-clock deadline. A test maps a port and
 * initialises it before it exchanges bytes; a byte that never comes gives a short result, not a
 * hang.
 */
#include "tests/platform_fossil/driver_harness.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace fossil_test {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

DriverTest::DriverTest() {
  // Without this, a write to a socket whose peer has closed would kill the test process instead of
  // failing with EPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  timings.idle_wait_ms = 60;
  timings.send_timeout_ms = 300;
  timings.flush_bound_ms = 200;
  platform::fossil::SetDriverTimings(timings);
}

DriverTest::~DriverTest() {
  // The driver goes first because its shutdown still flushes to door_fd and restores that
  // descriptor's mode.
  platform::fossil::ShutdownDriver();
  if (door_fd >= 0) close(door_fd);
  if (caller_fd >= 0) close(caller_fd);
  platform::fossil::SetDriverTimings({});
  platform::ResetEndSignals();
}

void DriverTest::MapCom1(const std::string& options, const std::string& extra_entries) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  door_fd = fds[0];
  caller_fd = fds[1];
  Install("COM1=fd:" + std::to_string(door_fd) + options + extra_entries);
}

void DriverTest::Install(const std::string& setting) {
  // Set again here so that a test can change timings before it maps a port.
  platform::fossil::SetDriverTimings(timings);
  std::string error;
  ASSERT_TRUE(platform::fossil::InstallDriver(setting, error)) << error;
}

platform::Registers DriverTest::Fossil(std::uint8_t function, std::uint8_t al, std::uint16_t port) {
  platform::Registers r;
  r.set_ah(function);
  r.set_al(al);
  r.dx = port;
  platform::Interrupt(platform::kFossilInterrupt, r);
  return r;
}

void DriverTest::Send(std::string_view bytes) {
  for (char c : bytes) Fossil(0x01, static_cast<std::uint8_t>(c));
}

std::uint16_t DriverTest::PollLine(std::uint16_t port) {
  constexpr int kCallsThatLookAtTheLine = 64;
  std::uint16_t s = 0;
  for (int i = 0; i < kCallsThatLookAtTheLine; ++i) {
    s = Status(port);
    // Stops at the first ready byte; a lost carrier does not end the loop early, so that answer
    // takes the full 64 calls.
    if (s & kDataReady) break;
  }
  return s;
}

std::string DriverTest::DoorReceive(std::size_t count, int timeout_ms, std::uint16_t port) {
  std::string got;
  std::int64_t end = NowMs() + timeout_ms;
  while (got.size() < count && NowMs() < end) {
    // Function 02h is called only once a byte is known to be ready.
    if (PollLine(port) & kDataReady) {
      got.push_back(static_cast<char>(Fossil(0x02, 0, port).al()));
    } else {
      SleepMs(1);
    }
  }
  return got;
}

bool DriverTest::CarrierGoneWithin(int timeout_ms) {
  std::int64_t end = NowMs() + timeout_ms;
  while (NowMs() < end) {
    if (!(PollLine() & kCarrier)) return true;
    SleepMs(1);
  }
  return false;
}

void DriverTest::CallerSend(std::string_view bytes) {
  ASSERT_EQ(write(caller_fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string DriverTest::CallerReceive(std::size_t at_least, int timeout_ms) {
  std::string got;
  std::int64_t end = NowMs() + timeout_ms;
  char buf[65536];
  // One read may bring more than at_least, and all of it is returned; end of file or an error ends
  // the wait early.
  while (got.size() < at_least) {
    std::int64_t left = end - NowMs();
    if (left <= 0) break;
    pollfd p{caller_fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    ssize_t n = read(caller_fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

std::string DriverTest::CallerReceiveNow() {
  std::string got;
  char buf[65536];
  while (true) {
    ssize_t n = recv(caller_fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

void DriverTest::CallerClose() {
  close(caller_fd);
  // Marks it closed so the destructor does not close a number that may since have been reused.
  caller_fd = -1;
}

}  // namespace fossil_test
