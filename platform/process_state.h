// The platform's process-wide state in one place: every piece the process keeps
// between calls, each with the file that owns it and how it is reset. Tests swap the
// whole of it with ScopedProcessState the way they swap the screen. What stays in its
// own file (the signal handlers' data, the kernel's once-only facts) is listed, with
// why, in CODE-MAP.md's "State outside the process state".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/drive_table.h"
#include "platform/exit_chain.h"
#include "platform/interrupts.h"

namespace platform {

class TextScreen;
class Keyboard;
class Clock;
class Speaker;

namespace console {
class ConsoleTerminal;
struct Watcher;
}  // namespace console

// The machine the program runs on: the local console model, keyboard, clock and
// speaker, the command line. Tests replace any of them.
struct Machine {
  TextScreen* screen = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  Speaker* speaker = nullptr;
  // Command-line parameters, without the program name.
  std::vector<std::string> params;
};

// The exit chain: the program's exit procedure, the platform's cleanups (run last
// first), the call that ends the process, whether a halt is under way, and whether
// a caller is served on a channel of its own (the terminal's hang-up is then no
// carrier loss).
struct ExitChainState {
  int exit_code = 0;  // the code the program is ending with, once Halt has begun
  ExitProc installed = nullptr;
  std::vector<std::function<void()>> cleanups;
  Terminator terminator;
  bool halting = false;
  bool caller_on_own_channel = false;
};

// The door's log: whether it is on (the real program only) and the VORLASK_LOG file.
struct SystemLogState {
  bool on = false;
  int file_fd = -1;
};

// The rules for the programs the door starts: whether EX may run one, the jail's
// descriptor and the real paths it lets programs read beneath, and whether the
// notices that programs run unconfined, or with the network open, are still due.
struct ProgramRules {
  bool ex_allowed = true;
  bool ex_hands_over = false;
  int jail = -1;
  std::vector<std::string> readable;
  bool unconfined_notice_due = false;
  bool no_network_rules_notice_due = false;
};

// The monitor socket: the server (its type private to monitor_server.cpp) and the
// few flags the per-byte paths read, so that a node nobody watches pays a counter.
struct MonitorState {
  bool allowed = false;       // the real program started: ServeNode may open a socket
  // The path programs may read that holds a given file (the start-up wiring hands
  // over the program rules' answer), for the notice about a readable key; null: none.
  std::string (*readable_holder)(const std::string& path) = nullptr;
  std::shared_ptr<void> server;
  bool watched = false;       // a reader is attached: frames are due at the drawing pace
  bool keys_waiting = false;  // the typist's keys wait for the local keyboard
  bool signalled = false;     // the listening socket raises SIGIO for a connecting reader
  std::uint32_t tends = 0;    // key tests since the start, for the pace
};

// The program the door relays while it runs (EX on a terminal of its own, DIR's
// interpreter on a pipe): its leader, the descriptors an idle release wakes on, and
// how far its end has come.
struct RunningProgram {
  int pid = -1;              // the leader; -1: none runs
  int ended_fd = -1;         // the leader's process descriptor, readable once it ends; -1 when done
  int output_fd = -1;        // the terminal's master end or the pipe's read end; -1 once closed
  bool terminal = false;     // output_fd is a terminal's master, which also takes the keys
  int terminal_fd = -1;      // the terminal's slave end, held until the program's end for its unread keys
  std::string given_keys;    // the last keys the door gave the terminal, to tell its own from pushed ones
  std::string unread_keys;   // keys given to the terminal that nothing read, for the door again
  bool end_seen = false;     // an idle wait saw the leader's process descriptor ready
  std::uint64_t looked_at_ms = 0;  // the steady clock when the leader was last asked after
  bool leader_done = false;  // the leader has ended and is reaped
  bool finished = false;     // ... and what it started, and its output is all taken
  int exit_code = 0;
  std::string rest;          // output taken in after the end, handed out in pieces
  std::size_t rest_taken = 0;
};

// A buffer lent to an interrupt call as a far pointer (far_buffers.h): its bytes,
// or null for a free slot.
struct LentSegment {
  const std::uint8_t* base = nullptr;
  std::size_t size = 0;
};
// At most this many are lent at once (a call inside a call lends a second).
constexpr std::size_t kLentSegments = 4;

// Descriptors looked at for the inherited ones; a BBS hands its door a low one.
constexpr std::size_t kNotedDescriptors = 1024;

struct ProcessState {
  // Owner: startup/startup.cpp (the real pieces) or a test's fixture. Reset: all null, no params.
  Machine machine;
  // Owner: interrupts.cpp (raised once per byte of a display, so held here directly
  // and not behind a pointer). Reset: every vector uninstalled.
  std::array<InterruptVector, 256> vectors;
  // Owner: console/console_terminal.cpp (InstallConsole). Reset: none installed.
  console::ConsoleTerminal* console = nullptr;
  // Owner: console/console_watcher.cpp (Watch, which the monitor server calls once it
  // serves a node and again at its close). Reset: no watcher.
  const console::Watcher* console_watcher = nullptr;
  // Owner: far_buffers.cpp (LentBuffer, for one call's length). Reset: none lent.
  std::array<LentSegment, kLentSegments> lent_segments;

  // Owner: exit_chain.cpp (SetExitProcedure, AddPlatformCleanup, SetTerminator).
  // Reset: no procedure, no cleanups, the default terminator, not halting.
  ExitChainState exit_chain;
  // Owner: dos/program_rules.cpp (set from the environment at start-up). Reset: EX
  // allowed, no jail, nothing readable, no notice due.
  ProgramRules program_rules;
  // Owner: dos/drive_map.cpp (InitDrives, or "C=/" on first use). Reset: not set up,
  // so the next use maps the default again.
  dos::DriveMap drives;
  // Owner: dos/drive_map.cpp (InitDrives sets the callers' map aside here while the
  // door reads its own files from a folder outside every drive; EndSetUpDrives puts
  // it in force). Reset: nothing set aside.
  std::optional<dos::DriveMap> callers_drives;
  // Owner: dos/layout_check.cpp (the start-up warnings noted before the session has
  // decided where the sysop sees them, taken once it has). Reset: none noted.
  std::vector<std::string> start_up_warnings;
  // Owner: system_log.cpp (StartSystemLog, from StartUp only). Reset: off, no file
  // (the descriptor of a real program's file stays open until it ends).
  SystemLogState system_log;

  // The two pieces whose types are private to their files, held type-erased (each
  // made on first use by its owner, and reached there through one accessor).
  // Owner: startup/startup.cpp (TheRealMachine: the real screen, clock, speaker, console and
  // keyboard). Reset: none; only StartUp makes one.
  std::shared_ptr<void> real_machine;
  // Owner: fossil/fossil_driver.cpp (TheDriver: the port map and the open ports).
  // Reset: none, so the next use makes a driver with no ports. Declared after
  // the real machine, so at exit the driver goes first, as it was made last.
  std::shared_ptr<void> fossil_driver;

  // Owner: monitor/monitor_server.cpp (AllowServing at start-up, ServeNode once the
  // node is known, Close at the end). Reset: not allowed (a test's session opens no
  // socket), no server, nobody watching, no keys; a server dropped here closes its
  // descriptors but leaves its socket file to Close.
  MonitorState monitor;

  // Owner: multitasker/host_services.cpp (InstallHostServices runs once). Reset: not installed.
  bool host_services_installed = false;
  // Owner: multitasker/host_services.cpp (SetNextDue, which the door kit calls
  // through host/ before each release once its session runs; the 1680h release
  // reads it): the steady clock's millisecond at which the program next has
  // something to do without a key. Reset: none said, so an idle release wakes at
  // the next second.
  std::optional<std::uint64_t> next_due_ms;
  // Owner: fossil/fossil_driver.cpp (the driver's shutdown joins the exit chain once).
  // Reset: not yet added.
  bool fossil_cleanup_added = false;

  // Owner: fossil/descriptors.cpp (NoteInheritedDescriptors, before the door opens
  // any descriptor of its own). Reset: nothing noted, so every open descriptor counts.
  std::bitset<kNotedDescriptors> inherited_descriptors;
  bool inherited_noted = false;

  // Owner: dos/program_session.cpp (StartProgram, EndProgram). Reset: none runs
  // (a test's program is ended by the test). Read by the idle release, which wakes
  // on its descriptors.
  RunningProgram running_program;
  // Owner: dos/program_session.cpp (the end of every descendant joins the exit
  // chain at the first start). Reset: not yet added.
  bool descendants_cleanup_added = false;

  // Owner: dos/file.cpp (the hidden names of replacement files). Reset: back to 0,
  // which is safe: each name also holds the process id and the attempt, and lives
  // only until it is renamed over its target.
  unsigned replacement_counter = 0;
};

// The one state; a plain global, so a piece costs one load and no guard.
extern ProcessState g_process_state;
inline ProcessState& State() { return g_process_state; }

// Puts every piece back as it is when the process starts.
void ResetProcessState();

// For a test: a fresh state for the scope, the one before it put back at its end.
class ScopedProcessState {
 public:
  ScopedProcessState();
  ~ScopedProcessState();
  ScopedProcessState(const ScopedProcessState&) = delete;
  ScopedProcessState& operator=(const ScopedProcessState&) = delete;

 private:
  ProcessState saved_;
};

}  // namespace platform
