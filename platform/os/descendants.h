// Every process the door started, however deep and whatever session it moved to:
// the door is a child subreaper, so orphans come back to it, and the kernel's
// process table says which processes descend from it. Ending them all is how the
// door makes sure nothing it started outlives what started it.
#pragma once

#include <sys/types.h>

#include <vector>

namespace platform::os {

// The living processes that descend from this one, as the kernel's process table
// lists them now (parents before their children).
std::vector<pid_t> Descendants();

// Reaps every child that has ended; whether any child is left.
bool ReapEndedChildren();

// Ends every descendant: SIGHUP (and SIGCONT, so a stopped one sees it), up to
// grace_ms for them to go, then SIGKILL until none is left; every child reaped.
// Costs one wait call when nothing is left.
void EndDescendants(int grace_ms);

}  // namespace platform::os
