// Terminal lines behind a port: rates, raw 8N1 mode, the modem lines (DCD, DTR)
// and the output still queued in the kernel.
#pragma once

#include <termios.h>

#include <cstdint>

namespace platform::fossil {

// A rate the serial line can be set to (300 ... 4000000).
bool IsSerialRate(std::uint32_t rate);

struct SavedLine {
  bool saved = false;
  termios modes{};
};

// Whether fd is a terminal line.
bool IsTerminalLine(int fd);
// Keeps the line's modes to put back later.
void SaveLine(int fd, SavedLine& saved);
void RestoreLine(int fd, const SavedLine& saved);
// Raw 8 data bits, no parity, 1 stop bit, receiver on; rate 0 keeps the line's rate.
void SetRaw8N1(int fd, std::uint32_t rate);

// Reads the modem lines: false when the line has none (a pty), else DCD in carrier.
bool ReadCarrierDetect(int fd, bool& carrier);
// Raises or lowers DTR; false when the line has no modem lines.
bool SetDtr(int fd, bool high);
// Bytes the kernel still holds for sending on a terminal line (0 when unknown).
int KernelOutputQueued(int fd);

}  // namespace platform::fossil
