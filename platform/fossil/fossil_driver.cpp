// The FOSSIL driver stand-in: the port map, the open ports, and the interrupt 14h
// dispatch to them.
#include "platform/fossil/fossil_driver.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/console/keyboard.h"
#include "platform/console/local_console.h"
#include "platform/exit_chain.h"
#include "platform/far_buffers.h"
#include "platform/fossil/child_channels.h"
#include "platform/fossil/descriptors.h"
#include "platform/fossil/handed_over_channel.h"
#include "platform/fossil/idle_release.h"
#include "platform/fossil/port.h"
#include "platform/fossil/port_map.h"
#include "platform/fossil/tcp_connect.h"
#include "platform/fossil_functions.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/monitor/monitor_server.h"
#include "platform/process_state.h"

namespace platform::fossil {

namespace {

using namespace fossil_abi;

constexpr std::uint16_t kDriverInfo = 0x0508;  // BH revision 5, BL the highest function served
constexpr std::uint16_t kNotAnswered = 0x0000;

// The most descriptors one idle wait watches (ports' channels and the keyboard).
constexpr std::size_t kMaxWaitEntries = 16;
// A running program's output and its end wake an idle wait too.
constexpr std::size_t kProgramEntries = 2;
// After a wait woke for a running program's output, the door's next releases come
// before it reads (the key wait's and the session watch's): they need not wait.
constexpr int kReleasesBeforeProgramOutputRead = 2;
// While a running program's output streams (the last wait ended on it), a wait holds
// no signals off (two calls a piece) and lasts at most this long, so a signal that
// comes just before it is acted on this late at the most.
constexpr int kStreamingWaitMs = 10;

// Notes a running program's end that a wait saw, so the next look reaps it.
void NoteProgramEnd(const pollfd* entries, std::size_t n) {
  RunningProgram& p = State().running_program;
  for (std::size_t i = 0; i < n; ++i)
    if (entries[i].fd == p.ended_fd && entries[i].revents != 0) p.end_seen = true;
}

// Whether a wait found the running program's output ready to read.
bool ProgramOutputReady(const pollfd* entries, std::size_t n) {
  const RunningProgram& p = State().running_program;
  for (std::size_t i = 0; i < n; ++i)
    if (entries[i].fd == p.output_fd && entries[i].revents != 0) return true;
  return false;
}

// Adds the running program's descriptors to a wait; how many.
std::size_t AddProgramEntries(pollfd* entries) {
  const RunningProgram& p = State().running_program;
  std::size_t n = 0;
  if (p.pid < 0) return 0;
  if (p.output_fd >= 0) entries[n++] = {p.output_fd, POLLIN, 0};
  if (p.ended_fd >= 0) entries[n++] = {p.ended_fd, POLLIN, 0};
  return n;
}

class Driver {
 public:
  // Interrupt 14h: AH the function, DX the port.
  void Handle(Registers& r);
  // The 1680h release.
  void IdleRelease(std::int32_t due_seconds);
  // Takes the port map; ports open later.
  void Install(PortMap map);
  // A channel the BBS handed over for a port, unless the setting covers the port.
  HandOverResult HandOver(std::uint32_t number, int descriptor, HandedOverLine line);
  // Flushes and closes every open port.
  void Shutdown();
  // Whether fd is (or will be) the caller's channel.
  bool IsCallerChannel(int fd) const;
  std::vector<ChildChannel> Released() const;
  // Looks at every released port for its caller's hang-up; true when one is gone.
  bool CheckReleased();

  DriverTimings timings;

 private:
  // Whether a release has nothing to wait for, asked before it holds the signals
  // off (two system calls): a signal's flag, an event due, a port with traffic
  // since the last release or without carrier. The local keyboard is asked only
  // with the signals held off (a signal that comes while it looks ends the wait).
  bool BusyAlready(std::int32_t due_seconds) const;
  // A release that does not wait: the ports' queued output pushed, the local
  // screen and the watchers brought up to date, the traffic noted as seen.
  void BusyRelease();
  // Every function but the status call and the transmit.
  [[gnu::noinline]] void HandleOther(Registers& r);
  // After an echo or a prompt went out to a door polling for a key: waits briefly
  // for the caller's answer or a local key, and returns the status word then.
  [[gnu::noinline]] std::uint16_t WaitForAnswer(Port& port);
  // The open port with that number, or none; the one the door talks to answers at
  // once, inline (it is asked twice for every byte of a display).
  Port* FindOpen(std::uint32_t number) {
    return last_port_ && last_number_ == number ? last_port_ : SearchOpen(number);
  }
  [[gnu::noinline]] Port* SearchOpen(std::uint32_t number);
  bool Init(std::uint32_t number);
  int IdleWaitMs(std::int32_t due_seconds) const;
  // Notes the descriptors and files the map names as the caller's.
  void NoteCallerChannels();

  PortMap setting_;  // the map as VORLASK_PORTS gives it
  PortMap map_;      // the map served: the setting's, with a channel the BBS handed over
  std::vector<std::unique_ptr<Port>> ports_;  // ports opened since the install
  std::vector<std::uint32_t> port_numbers_;   // their numbers, in the same order
  std::uint32_t last_number_ = 0;             // the port FindOpen found last
  Port* last_port_ = nullptr;
  // Releases still to come that do not wait: a wait found the running program's
  // output ready, and the door reads it after a release or two of its own.
  int program_output_releases_ = 0;
  bool program_streaming_ = false;  // the last wait ended on the program's output
  std::vector<int> caller_descriptors_;       // descriptors the map names
  std::vector<FileId> caller_files_;          // the files behind them and the device paths
};

// The driver, held in the process state and made on first use.
Driver& TheDriver() {
  std::shared_ptr<void>& piece = State().fossil_driver;
  if (!piece) piece = std::make_shared<Driver>();
  return *static_cast<Driver*>(piece.get());
}

// Interrupt 14h as the vector calls it: straight into the driver, once per byte.
void HandleFossilInterrupt(void* driver, Registers& r) { static_cast<Driver*>(driver)->Handle(r); }

// The message for a port that cannot open, shown where the sysop sees it.
std::string PortProblem(std::uint32_t number, const std::string& reason) {
  return "VORLASK_PORTS: COM" + std::to_string(number + 1) + ": " + reason;
}

void Driver::Install(PortMap map) {
  Shutdown();
  setting_ = std::move(map);
  map_ = setting_;
  NoteCallerChannels();
}

HandOverResult Driver::HandOver(std::uint32_t number, int descriptor, HandedOverLine line) {
  if (setting_.Covers(number)) return HandOverResult::kSettingWins;
  // Only a descriptor the door was started with can be the BBS's: one the door
  // opened itself (a drive's root, the console) is not the caller, whatever the file says.
  if (!Inherited(descriptor)) return HandOverResult::kNotOpen;
  // A file the BBS left open by mistake would be written over from its start.
  if (!IsChannelKind(descriptor)) return HandOverResult::kNoChannel;
  PortChoice channel;
  channel.kind = ChannelKind::kDescriptor;
  channel.descriptor = descriptor;
  channel.protocol = line == HandedOverLine::kTelnet ? Protocol::kTelnet : Protocol::kRaw;
  map_ = WithHandedOverPort(setting_, number, channel);
  NoteCallerChannels();
  return HandOverResult::kTaken;
}

void Driver::NoteCallerChannels() {
  caller_descriptors_.clear();
  caller_files_.clear();
  auto add_descriptor = [this](int fd) {
    caller_descriptors_.push_back(fd);
    if (FileId id = IdOfDescriptor(fd); id.Known()) caller_files_.push_back(id);
  };
  auto add_choice = [&](const PortChoice& choice) {
    switch (choice.kind) {
      case ChannelKind::kStdio:
        add_descriptor(STDIN_FILENO);
        add_descriptor(STDOUT_FILENO);
        break;
      case ChannelKind::kDescriptor:
        add_descriptor(choice.descriptor);
        break;
      case ChannelKind::kDevice:
        if (FileId id = IdOfPath(choice.device); id.Known()) caller_files_.push_back(id);
        break;
    }
  };
  if (map_.every_port) add_choice(*map_.every_port);
  for (const auto& [number, choice] : map_.ports) add_choice(choice);
}

bool Driver::IsCallerChannel(int fd) const {
  for (int d : caller_descriptors_)
    if (d == fd) return true;
  for (const auto& p : ports_)
    if (p->Uses(fd)) return true;
  // Another descriptor for the same file (standard error on the caller's pty).
  FileId id = IdOfDescriptor(fd);
  if (!id.Known()) return false;
  for (const FileId& f : caller_files_)
    if (f == id) return true;
  return false;
}

void Driver::Shutdown() {
  for (auto& p : ports_) p->Close();
  last_port_ = nullptr;
  ports_.clear();
  port_numbers_.clear();
}

Port* Driver::SearchOpen(std::uint32_t number) {
  for (std::size_t i = 0; i < ports_.size(); ++i) {
    if (port_numbers_[i] == number) {
      last_number_ = number;
      last_port_ = ports_[i].get();
      return last_port_;
    }
  }
  return nullptr;
}

bool Driver::Init(std::uint32_t number) {
  if (Port* p = FindOpen(number)) {
    p->Retake();
    return true;
  }
  const PortChoice* choice = map_.Find(number);
  if (!choice) return false;
  auto port = std::make_unique<Port>(number, *choice);
  std::string reason;
  if (!port->Open(reason)) {
    console::Notice(PortProblem(number, reason));
    return false;
  }
  // The console now knows whether the caller shares its terminal.
  if (port->OnConsoleTerminal()) {
    console::StopDrawingForGood();
  } else {
    console::StartDrawing();
    NoteCallerOnOwnChannel();  // the sysop's terminal may go; the caller stays
  }
  ports_.push_back(std::move(port));
  port_numbers_.push_back(number);
  return true;
}

void Driver::Handle(Registers& r) {
  // The status call and the transmit come for every byte of a display: they take
  // the short way, everything else the out-of-line one.
  const std::uint8_t fn = r.ah();
  if (fn == kFnStatus || fn == kFnTransmit) {
    if (fn == kFnStatus) ActOnEndSignals();  // a safe point: the door is polling
    Port* p = FindOpen(r.dx);
    if (!p) {
      r.ax = kNotAnswered;
    } else if (fn == kFnTransmit) {
      r.ax = p->Transmit(r.al());
    } else {
      r.ax = p->Status();
      if (p->TakeAnswerWait()) r.ax = WaitForAnswer(*p);
    }
    return;
  }
  HandleOther(r);
}

// The door's key-wait loop polls without pause, so right after an echo the door
// would keep its processor busy while the caller's side is to be woken to read
// it; on a virtual machine that wake-up can wait for the busy processor. A short
// blocking wait here gives the processor up until the caller answers (the next
// key, which this wait then reads at once), a local key comes, a running program
// writes more, or the bound passes.
std::uint16_t Driver::WaitForAnswer(Port& port) {
  Keyboard* keys = GetMachine().keyboard;
  if (port.InputWaiting() || (keys && keys->KeyWaiting())) return port.CurrentStatus();
  port.QuietInputSignal();
  pollfd entries[3 + kProgramEntries];
  const std::size_t port_entries = port.AddPollEntries(entries);
  std::size_t n = port_entries;
  if (int keyboard_fd = console::InputDescriptor(); keyboard_fd >= 0) entries[n++] = {keyboard_fd, POLLIN, 0};
  // A running program's next output ends the wait too: the door has more to send.
  n += AddProgramEntries(entries + n);
  const timespec bound{timings.answer_wait_us / 1000000, static_cast<long>(timings.answer_wait_us % 1000000) * 1000L};
  if (n > 0 && ppoll(entries, n, &bound, nullptr) > 0) {
    port.OnPollResult(entries, port_entries);
    if (n > port_entries && entries[port_entries].revents != 0) console::NoteInput();
  }
  return port.CurrentStatus();
}

// Function 19h: CX bytes from ES:DI, as many as the port takes now; none from a
// far pointer that names no lent buffer.
std::size_t TransmitBlock(Port& port, const Registers& r) {
  const std::uint8_t* data = FarBytes(r.es, r.di, r.cx);
  return data ? port.TransmitBlock(data, r.cx) : 0;
}

void Driver::HandleOther(Registers& r) {
  std::uint32_t number = r.dx;
  if (r.ah() == kFnInit) {
    if (Init(number)) {
      r.ax = kDriverSignature;
      r.bx = kDriverInfo;
    } else {
      r.ax = kNotAnswered;
    }
    return;
  }
  Port* p = FindOpen(number);
  switch (r.ah()) {
    case kFnSetRate:
      r.ax = p ? p->SetRate(r.al()) : kNotAnswered;
      break;
    case kFnReceive:
      r.ax = p ? p->Receive() : kReceiveTimedOut;
      break;
    case kFnDeinit:
      if (p) p->Release();
      break;
    case kFnDtr:
      if (p) p->SetDtr(r.al() != 0);
      break;
    case kFnFlushOutput:
      if (p) p->FlushOutput();
      break;
    case kFnTransmitBlock:
      r.ax = static_cast<std::uint16_t>(p ? TransmitBlock(*p, r) : 0);
      break;
    case kFnCallerWindow:
      r.ax = p ? p->WindowColumns() : 0;
      r.bx = p ? p->WindowRows() : 0;
      r.cx = p ? p->WindowReports() : 0;
      r.dx = p && p->SpeaksTelnet() ? kTelnetLine : 0;
      break;
    default:
      break;  // functions the door and its children do not use
  }
}

// The asynchronous signals held off for a release: one that comes while it looks
// at everything waits and is let in by the wait itself, which it ends at once,
// instead of landing after its flag was looked at and sleeping out a long wait.
// The signals a fault raises stay open. A short wait (hold false) holds none.
class SignalsHeldOff {
 public:
  explicit SignalsHeldOff(bool hold) {
    if (!hold) return;
    sigset_t all;
    sigfillset(&all);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&all, sig);
    held_ = sigprocmask(SIG_BLOCK, &all, &outside_) == 0;
  }
  ~SignalsHeldOff() { LetIn(); }
  SignalsHeldOff(const SignalsHeldOff&) = delete;
  SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;
  // A poll that lets the held signals in while it waits; a negative ms waits on.
  int Poll(pollfd* entries, std::size_t n, int ms) {
    const timespec bound{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    return ppoll(entries, n, ms >= 0 ? &bound : nullptr, held_ ? &outside_ : nullptr);
  }
  void LetIn() {
    if (held_) sigprocmask(SIG_SETMASK, &outside_, nullptr);
    held_ = false;
  }

 private:
  sigset_t outside_{};
  bool held_ = false;
};

bool Driver::BusyAlready(std::int32_t due_seconds) const {
  if (HangupSignalled() || TerminateSignalled() || due_seconds <= 0) return true;
  for (const auto& p : ports_) {
    if (!p->Released() && (p->HasActivity() || p->InputWaiting() || !p->Carrier())) return true;
  }
  return false;
}

void Driver::BusyRelease() {
  for (auto& p : ports_) {
    if (p->Released()) continue;
    p->QuietInputSignal();
    p->PushNow();
    p->TakeActivity();
  }
  // The sysop's screen at the drawing pace: a release that waits draws it whole.
  console::RefreshIfDue();
  monitor::ServeWatchers();
  ActOnEndSignals();
}

void Driver::IdleRelease(std::int32_t due_seconds) {
  // A release with nothing to wait for holds no signals off: none can be slept through.
  const bool output_ready = program_output_releases_ > 0;
  if (output_ready) --program_output_releases_;
  if (output_ready || BusyAlready(due_seconds)) {
    BusyRelease();
    return;
  }
  const bool streaming = program_streaming_;
  SignalsHeldOff signals(!streaming);
  bool busy = HangupSignalled() || TerminateSignalled();
  for (auto& p : ports_) {
    if (p->Released()) continue;
    p->QuietInputSignal();
    p->PushNow();
    // Anything since the last release (or a key already waiting): no wait at all.
    if (p->TakeActivity() || p->InputWaiting() || !p->Carrier()) busy = true;
    // A modem's carrier is looked at by GetKey's passes, at least once a second.
    if (p->CarrierNeedsLooks()) due_seconds = std::min(due_seconds, std::int32_t{1});
  }
  // A short wait while output streams draws at the pace; a long one draws first.
  if (streaming) {
    console::RefreshIfDue();
  } else {
    console::Refresh();
  }
  monitor::ServeWatchers();
  Keyboard* keys = GetMachine().keyboard;
  if (keys && keys->KeyWaiting()) busy = true;
  if (!busy) {
    pollfd entries[kMaxWaitEntries + kProgramEntries + monitor::kMostPollEntries];
    std::size_t first[kMaxWaitEntries];
    std::size_t counts[kMaxWaitEntries];
    std::size_t n = 0;
    std::size_t watched = 0;  // ports with entries; each takes at most 2, the keyboard 1
    for (; watched < ports_.size() && n + 3 <= kMaxWaitEntries; ++watched) {
      first[watched] = n;
      counts[watched] = ports_[watched]->AddPollEntries(entries + n);
      n += counts[watched];
    }
    const std::size_t keyboard_entry = n;
    int keyboard_fd = console::InputDescriptor();
    if (keyboard_fd >= 0) entries[n++] = {keyboard_fd, POLLIN, 0};
    const std::size_t program_first = n;
    n += AddProgramEntries(entries + n);
    const std::size_t monitor_first = n;  // a connecting watcher and a watcher's key wake the wait
    n += monitor::AddPollEntries(entries + n, monitor::kMostPollEntries);
    int wait_ms = IdleWaitMs(due_seconds);
    if (keys) {
      // A lone Esc the local keyboard holds becomes a key once its wait is over.
      const int held_ms = keys->MsUntilDue();
      if (held_ms >= 0) wait_ms = std::min(wait_ms, held_ms);
    }
    if (streaming) wait_ms = std::min(wait_ms, kStreamingWaitMs);
    program_streaming_ = false;
    if (signals.Poll(entries, n, monitor::WaitMs(wait_ms)) > 0) {
      for (std::size_t i = 0; i < watched; ++i) ports_[i]->OnPollResult(entries + first[i], counts[i]);
      if (keyboard_fd >= 0 && entries[keyboard_entry].revents != 0) console::NoteInput();
      NoteProgramEnd(entries + program_first, monitor_first - program_first);
      if (ProgramOutputReady(entries + program_first, monitor_first - program_first)) {
        program_output_releases_ = kReleasesBeforeProgramOutputRead;
        program_streaming_ = true;
      }
    }
    monitor::OnPollResult(entries + monitor_first, n - monitor_first);
  }
  signals.LetIn();
  ActOnEndSignals();
}

// An idle node sleeps until something is due: with nothing to read, the program's
// next timed event, in whole seconds of the steady clock (the door counts its
// session clock's seconds, which turn with the steady clock's). The
// wait ends a millisecond into that second, so the second is never seen early. The
// kernel lets a long poll end late by a thousandth of its length (60 ms after a
// minute), so a wait of more than a second stops a second short, and the release
// after it waits for the last second on its own, late by a millisecond at most.
int Driver::IdleWaitMs(std::int32_t due_seconds) const {
  if (timings.idle_wait_ms != DriverTimings::kUntilDue) return timings.idle_wait_ms;
  const std::uint64_t ms = SystemTime().SteadyMs();
  const std::int32_t whole_seconds = due_seconds > 1 ? due_seconds - 2 : 0;
  return static_cast<int>(1000 - ms % 1000) + 1 + whole_seconds * 1000;
}

std::vector<ChildChannel> Driver::Released() const {
  std::vector<ChildChannel> channels;
  for (const auto& p : ports_) {
    if (!p->Released()) continue;
    int fd = p->ChildDescriptor();
    if (fd >= 0) channels.push_back({fd, p->ChildMapping()});
  }
  return channels;
}

bool Driver::CheckReleased() {
  bool gone = false;
  for (auto& p : ports_) gone |= p->CheckReleasedHangUp();
  return gone;
}

}  // namespace

bool InstallDriver(std::string_view ports_setting, std::string& error) {
  PortMap map;
  if (!ParsePortMap(ports_setting, map, error) || !ConnectTcpEntries(map, error)) return false;
  Driver& d = TheDriver();
  d.Install(std::move(map));
  SetDirectInterruptHandler(kFossilInterrupt, HandleFossilInterrupt, &d);
  console::SetCallerChannelTest([&d](int fd) { return d.IsCallerChannel(fd); });
  bool& cleanup_added = State().fossil_cleanup_added;
  if (!cleanup_added) {
    AddPlatformCleanup(ShutdownDriver);
    cleanup_added = true;
  }
  return true;
}

void ShutdownDriver() { TheDriver().Shutdown(); }

HandOverResult HandOverChannel(std::uint32_t port, int descriptor, HandedOverLine line) {
  return TheDriver().HandOver(port, descriptor, line);
}

void SetDriverTimings(const DriverTimings& timings) { TheDriver().timings = timings; }

const DriverTimings& Timings() { return TheDriver().timings; }

void IdleRelease(std::int32_t due_seconds) { TheDriver().IdleRelease(due_seconds); }

std::vector<ChildChannel> ReleasedChannels() { return TheDriver().Released(); }

bool CheckReleasedChannels() { return TheDriver().CheckReleased(); }

std::string ChildPortEntry(const ChildChannel& channel, int child_descriptor) {
  std::string entry = channel.mapping;
  std::size_t at = entry.find("fd:N");
  if (at != std::string::npos) entry.replace(at, 4, "fd:" + std::to_string(child_descriptor));
  return entry;
}

}  // namespace platform::fossil
