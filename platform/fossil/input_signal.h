// The caller's input as a signal: a socket channel asks the kernel for a real-time
// signal of the door's own for each input event (or hang-up), which a handler
// counts, so that a port busy with output reads the channel only once something has
// come. The channel's open file is shared with the BBS and with a launched program:
// its signal number and owner are put back as they were whenever it is given away.
#pragma once

#include <fcntl.h>

#include <cstdint>

namespace platform::fossil {

// A channel's signal settings as they were before the door's.
struct SavedSignalling {
  f_owner_ex owner{};
  int signal = 0;
  bool saved = false;
};

// Reads fd's signal settings into saved, once per open.
bool SaveSignalling(int fd, SavedSignalling& saved);
// Makes fd (a socket) raise the door's input signal for this process once O_ASYNC
// is set on it, which the caller does with the channel's other flags. False when it
// cannot; the channel is then looked at at its pace, as without.
bool SignalChannelInput(int fd);
// Puts fd's signal number and owner back as saved.
void RestoreSignalling(int fd, const SavedSignalling& saved);
// How many input signals have come so far (wrapping): a port that saw another
// count than now reads the channel.
std::uint32_t ChannelInputSignals();

}  // namespace platform::fossil
