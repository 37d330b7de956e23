// The node's side of the monitor socket: it listens once the node number is known,
// accepts only its own user or root (SO_PEERCRED) and, of those, only a reader
// whose first message is the key it wrote beside the socket (the peer check alone
// cannot tell a program the door started from the sysop), answers info requests, sends the
// local screen to the attached readers at the console's drawing pace, and hands the
// typist's keys to the local keyboard. A reader that does not keep up skips frames
// and is dropped when its backlog will not drain; nobody waits for one.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::monitor {

// Frames go out at most this often, the console's own drawing pace.
inline constexpr std::uint64_t kFrameIntervalMs = 40;
// While a reader is attached, every this many key tests looks at the clock for a frame.
inline constexpr std::uint32_t kTendsPerFrameCheck = 64;
// With nobody attached, a connecting reader raises SIGIO, so one that comes during a
// long display is taken in at the next key test; where the socket cannot signal,
// every this many key tests looks instead.
inline constexpr std::uint32_t kTendsPerAcceptCheck = 16384;
// A reader whose backlog has not drained for this long is dropped.
inline constexpr std::uint64_t kStallLimitMs = 3000;
// Connections served at once; more are refused, once none is left that has not
// sent the key (the oldest of those makes room).
inline constexpr std::size_t kMostConnections = 8;
// A reader that has not sent the key this long after it came is dropped.
inline constexpr std::uint64_t kProofWaitMs = 2000;
// Poll entries the idle release may need: the listening socket and every connection.
inline constexpr std::size_t kMostPollEntries = kMostConnections + 1;

// The real program has started: the node may serve a socket (tests' sessions do not).
// readable_holder, when given, names the path programs the door starts may read that
// holds a file (empty when none does), so a key they could read is said in a notice.
void AllowServing(std::string (*readable_holder)(const std::string& path) = nullptr);
// Opens the node's socket as VORLASK_MONITOR says (the door kit calls this once the
// node's number is known) and writes its key beside it; a refused folder, socket or
// key is written as a notice and the node runs without a socket. A key the jail
// lets programs read is said in a notice too. The server registers with the console
// as its watcher (frames at its pace, the typist's keys); removal joins the
// platform's cleanups.
void ServeNode(unsigned node);
// The session's facts an info request is answered with; the idle seconds count on
// from this call until the next.
void DescribeSession(std::string_view caller, int minutes_left, std::uint32_t idle_seconds);

// The upkeep between key tests: a counter and a signal flag, and only every
// kTendsPerFrameCheck calls (with a reader attached) a clock read; no system call
// otherwise.
void Tend();
// Looks at everything now: new connections, readers' messages, the frame if the
// screen changed (the idle release, before it waits).
void Service();
// Service, only while a reader is attached (the idle release, before it waits: with
// nobody attached, its poll on the socket says when someone comes).
void ServeWatchers();
// The idle release's wait, shortened so that a changed screen held back by the pace
// goes out when it is due.
int WaitMs(int wait_ms);
// Poll entries for the idle release's wait; their results afterwards (also after a
// wait that timed out, for a frame that came due).
std::size_t AddPollEntries(pollfd* entries, std::size_t room);
void OnPollResult(const pollfd* entries, std::size_t count);

// The typist's keys, as the local keyboard gives them.
bool KeyWaiting();
std::uint8_t TakeKey();
// The local bell rang: the readers ring theirs with the next frame.
void Bell();

// The node ends: the last screen and the reason line to every reader, the socket
// closed and removed with its key (each when it is still ours).
void Close(std::string_view reason);

}  // namespace platform::monitor
