/*
 * Controls a terminal or serial descriptor through termios and ioctl calls. Nothing is kept here
 * between calls: the caller holds the descriptor and the SavedLine, and SaveLine has to run before
 * SetRaw8N1 for RestoreLine to have the earlier modes. One table decides both which rates are
 * accepted and which speed is set.
 */
#include "platform/fossil/serial_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <iterator>

namespace platform::fossil {

namespace {

struct RateSpeed {
  std::uint32_t rate;
  speed_t speed;
};

constexpr RateSpeed kRates[] = {
    {300, B300},         {600, B600},         {1200, B1200},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
    {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000},
    {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// The termios speed of a rate; B0 when the rate is not one.
speed_t SpeedOf(std::uint32_t rate) {
  for (const RateSpeed& r : kRates)
    if (r.rate == rate) return r.speed;
  return B0;
}

}  // namespace

bool IsSerialRate(std::uint32_t rate) { return SpeedOf(rate) != B0; }

bool IsTerminalLine(int fd) { return isatty(fd) == 1; }

void SaveLine(int fd, SavedLine& saved) { saved.saved = tcgetattr(fd, &saved.modes) == 0; }

void RestoreLine(int fd, const SavedLine& saved) {
  // Without a successful save the modes are still zeroed, and must not be applied.
  if (saved.saved) tcsetattr(fd, TCSANOW, &saved.modes);
}

void SetRaw8N1(int fd, std::uint32_t rate) {
  termios t{};
  // Starting from the present modes keeps the line's speed when no rate is given; a descriptor
  // that is no terminal is left alone.
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  t.c_cflag |= CS8 | CREAD | CLOCAL;  // DCD is watched through the modem lines, not by the kernel
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  speed_t speed = SpeedOf(rate);
  // B0 would mean hang up, so rate 0 and rates outside the table leave the speed alone.
  if (speed != B0) cfsetspeed(&t, speed);
  tcsetattr(fd, TCSANOW, &t);
}

bool ReadCarrierDetect(int fd, bool& carrier) {
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) != 0) return false;
  carrier = (lines & TIOCM_CAR) != 0;
  return true;
}

bool SetDtr(int fd, bool high) {
  int dtr = TIOCM_DTR;
  return ioctl(fd, high ? TIOCMBIS : TIOCMBIC, &dtr) == 0;
}

int KernelOutputQueued(int fd) {
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

}  // namespace platform::fossil
