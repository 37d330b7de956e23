#include "tests/e2e/harness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace e2e {

std::chrono::milliseconds BootTime() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::milliseconds(ts.tv_nsec / 1000000);
}

namespace {

// The boot-time clock in nanoseconds.
std::chrono::nanoseconds BootTimeNs() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace

FastClock::FastClock(Options& options, int rate) : start_(BootTimeNs()), rate_(rate) {
  options.env["LD_PRELOAD"] = BuildDir() + "/vorlask_fast_clock_shim.so";
  options.env["VORLASK_TEST_CLOCK_START"] = std::to_string(start_.count());
  options.env["VORLASK_TEST_CLOCK_RATE"] = std::to_string(rate);
#if defined(__SANITIZE_ADDRESS__)
  // The shim comes before the sanitizer's runtime in the door's libraries.
  options.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
#endif
}

std::chrono::milliseconds FastClock::Now() const {
  const std::chrono::nanoseconds now = BootTimeNs();
  return std::chrono::floor<std::chrono::milliseconds>(now + (now - start_) * (rate_ - 1));
}

int ListenOnLoopback(int backlog, int& port) {
  port = 0;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

std::string CrLf(const std::vector<std::string>& lines) { return vorlask_testing::JoinLines(lines); }

std::string DoorSys(const std::string& name, int minutes, const std::string& graphics, const std::string& port) {
  return CrLf(vorlask_testing::DoorSysLines(vorlask_testing::DoorSysCaller(name, minutes, graphics, port), 20));
}

}  // namespace e2e
