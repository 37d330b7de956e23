// Reading a host descriptor one byte at a time, for answers read from a channel
// that later readers share: nothing past the byte asked for is taken from it.
#pragma once

namespace platform::os {

// One byte from fd (0 to 255); -1 at the end of input, on an error, or when a
// signal interrupts the wait (a hang-up counts as no answer).
int ReadByte(int fd);

}  // namespace platform::os
