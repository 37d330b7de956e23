// A launched program's process group: the program leads a group of its own, so
// that everything it starts can be ended with it; the terminal's foreground is
// handed to that group and taken back; the group is ended with a hang-up, a short
// grace and a kill; and a process that leads such a group ends it when its parent
// dies.
#pragma once

#include <sys/types.h>

#include <functional>
#include <vector>

namespace platform::os {

// How long a group that was sent SIGHUP has before it is killed.
inline constexpr int kGroupEndGraceMs = 500;

// In the child between fork and exec (async-signal-safe): the child is killed when
// parent dies; false when parent has already gone.
bool EndWithParent(pid_t parent);
// In the child between fork and exec (async-signal-safe): the child leads a new
// process group and, when terminal is not -1, that group takes the terminal's
// foreground.
void LeadNewGroup(int terminal);

// The first of the descriptors that is the controlling terminal with the calling
// process's group in its foreground: the terminal a grouped child must be given;
// -1 when none is.
int ForegroundTerminal(const std::vector<int>& descriptors);
// Gives the terminal's foreground back to the calling process's group (SIGTTOU
// ignored meanwhile, since the caller is in the background then); -1 does nothing.
void TakeBackForeground(int terminal);

// Makes the calling process the one that the orphaned processes below it come to
// (a subreaper), so that WaitGroup can reap what is left of a group at once.
void AdoptOrphans();

// Waits for the leader of a group; its wait status, or -1 when it could not be
// waited for. The group is ended (SIGHUP, the grace, SIGKILL) as soon as SIGHUP or
// SIGTERM has been noted (one noted before the wait counts too) or hung_up, when
// given, says the caller is gone; and whatever is left of the group when the leader
// ends by itself is ended too. Members that have ended are reaped. The descriptors
// of watch are polled for a hang-up in the same wait as the leader's end: hung_up
// is asked when one of them shows one, and otherwise once a second (every 100 ms
// when nothing is watched).
int WaitGroup(pid_t leader, const std::function<bool()>& hung_up, const std::vector<int>& watch = {});

// For a process that leads its process group (the command interpreter a door
// starts): when its parent dies, the whole group is killed, so nothing it started
// outlives a door that was killed. A process that leads no group is left alone.
void EndGroupWhenParentDies();

}  // namespace platform::os
