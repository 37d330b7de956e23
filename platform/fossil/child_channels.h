// The caller's channels that a launched program receives while their ports are
// released, so a child built on this door kit can talk to the caller, and the
// door's watch on them for the caller's hang-up while the program runs.
#pragma once

#include <string>
#include <vector>

namespace platform::fossil {

struct ChildChannel {
  int descriptor;       // the door's descriptor for the channel
  std::string mapping;  // the child's VORLASK_PORTS entry, with fd:N to be filled in
};

// Channels of ports released by function 05h that the child should inherit.
std::vector<ChildChannel> ReleasedChannels();

// The child's VORLASK_PORTS entry once the channel is descriptor child_descriptor
// there: the mapping with "fd:N" made "fd:<child_descriptor>", e.g. "COM1=fd:3,raw".
std::string ChildPortEntry(const ChildChannel& channel, int child_descriptor);

// Looks at the channels of the released ports for the caller's hang-up without
// reading them (the bytes the caller sends belong to the launched program); a port
// whose caller is gone is marked hung up, as carrier loss. True when a caller is gone.
bool CheckReleasedChannels();

}  // namespace platform::fossil
