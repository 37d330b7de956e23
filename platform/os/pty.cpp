// Pseudo-terminals for launched programs, from the kernel's multiplexer.
#include "platform/os/pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace platform::os {

namespace {

// Closes what was opened and reports the host's errno.
bool Fail(PtyPair& pty, int& error) {
  error = errno;
  if (pty.slave >= 0) close(pty.slave);
  if (pty.master >= 0) close(pty.master);
  pty = PtyPair{};
  return false;
}

}  // namespace

bool OpenPty(int columns, int rows, PtyPair& pty, int& error) {
  error = 0;
  pty = PtyPair{};
  pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) return Fail(pty, error);
  char name[128];
  if (ptsname_r(pty.master, name, sizeof name) != 0) return Fail(pty, error);
  pty.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.slave < 0) return Fail(pty, error);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  if (ioctl(pty.master, TIOCSWINSZ, &size) != 0) return Fail(pty, error);
  return true;
}

}  // namespace platform::os
