/*
 * Makes one unbuffered read, returning bytes unsigned so 0xFF stays apart from -1.
 */
#include "platform/os/descriptor_input.h"

#include <unistd.h>

namespace platform::os {

int ReadByte(int fd) {
  unsigned char byte = 0;
  return read(fd, &byte, 1) == 1 ? byte : -1;
}

}  // namespace platform::os
