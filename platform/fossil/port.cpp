#include "platform/fossil/port.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/console/local_console.h"
#include "platform/fossil_functions.h"
#include "platform/exit_chain.h"
#include "platform/fossil/descriptors.h"
#include "platform/fossil/fossil_driver.h"
#include "platform/fossil/input_signal.h"

namespace platform::fossil {

namespace {

using fossil_abi::kAlwaysSet;
using fossil_abi::kCarrierDetect;
using fossil_abi::kDataWaiting;
using fossil_abi::kReceiveTimedOut;
using fossil_abi::kTransmitEmpty;
using fossil_abi::kTransmitRoom;

// The status is asked before every byte of a large display and several times in
// every pass of the door's key-wait loop, so a status call reads neither the
// channel nor the clock each time. While the door polls for a key (status calls in
// a row) every kPollingCheckCalls-th call reads the clock and looks at the channel
// once kPollingCheckUs have passed: the key-wait loop's idle release waits on the
// channel itself, so a key that comes while the loop runs is seen at the next
// release, within the loop's few hundred microseconds, and the loop's own looks
// are only a bound. Between bytes of output every kOutputClockCalls-th call reads
// the clock, and the channel is looked at once kInputCheckUs have passed (a
// break-off key during a display acts within that time, and a display at full
// speed pays one read for each such time).
constexpr std::uint32_t kPollingCheckCalls = 16;
constexpr std::uint64_t kPollingCheckUs = 1000;
constexpr std::uint32_t kOutputClockCalls = 256;
constexpr std::uint64_t kInputCheckUs = 10000;
// Queued output goes out at a status call of a door polling for a key, or once it
// has waited this long.
constexpr std::uint64_t kPushDelayUs = 20000;
// The door's key wait asks for the status twice a pass (the carrier, then data
// waiting), so a status call after this many in a row is a door polling for a key.
// A key test between bytes of output asks once, or twice where the byte it stood
// before is not written (the line end a More prompt took the place of); those calls
// neither push the output nor wait for the caller's answer, so the next page
// follows the prompt's key at once.
constexpr std::uint8_t kStatusCallsBeforePolling = 2;
// Each wait inside a blocking call is cut into slices this long, to notice signals.
constexpr int kWaitSliceMs = 100;
// A flush wait after SIGTERM: the door must be gone soon.
constexpr int kTerminatingBoundMs = 1000;
// Lowering DTR first lets queued output (a goodbye) out for this long.
constexpr int kDtrFlushMs = 250;
// Polling interval while the kernel still holds output for a terminal line.
constexpr int kDrainPollMs = 10;
constexpr std::uint64_t kNsPerUs = 1000;

// Microseconds on the machine's monotonic clock: the line's pace and bounds are real
// time whatever clock a test puts in the machine.
std::uint64_t NowUs() { return MonotonicNs() / kNsPerUs; }

// Whether a read or write error means the line is gone (rather than "try again").
bool TransientError(int error_number) { return error_number == EAGAIN || error_number == EWOULDBLOCK || error_number == EINTR; }

// A bound, cut short once SIGTERM has arrived.
int EffectiveBound(int bound_ms) { return TerminateSignalled() ? std::min(bound_ms, kTerminatingBoundMs) : bound_ms; }

// Sleeps briefly (the kernel's output queue has no readiness to wait on).
void Nap(int ms) { poll(nullptr, 0, ms); }

}  // namespace

Port::Port(std::uint32_t number, const PortChoice& choice) : number_(number), choice_(choice) { Restatus(); }

Port::~Port() { Close(); }

bool Port::Open(std::string& reason) {
  switch (choice_.kind) {
    case ChannelKind::kStdio:
      read_fd_ = STDIN_FILENO;
      write_fd_ = STDOUT_FILENO;
      break;
    case ChannelKind::kDescriptor:
      read_fd_ = write_fd_ = choice_.descriptor;
      break;
    case ChannelKind::kDevice:
      read_fd_ = write_fd_ = OpenDevice(choice_.device, reason);
      if (read_fd_ < 0) {
        reason = "cannot open " + choice_.device + ": " + reason;
        return false;
      }
      owns_fd_ = true;
      break;
  }
  saved_read_flags_ = DescriptorFlags(read_fd_);
  saved_write_flags_ = DescriptorFlags(write_fd_);
  if (saved_read_flags_ < 0 || saved_write_flags_ < 0) {
    if (owns_fd_) CloseDevice(read_fd_);
    reason = choice_.kind == ChannelKind::kStdio ? "standard input or output is not open"
                                               : "descriptor " + std::to_string(choice_.descriptor) + " is not open";
    return false;
  }
  // A device is handed back in blocking mode, however it was opened.
  if (owns_fd_) saved_read_flags_ = saved_write_flags_ = Blocking(saved_read_flags_);

  console_terminal_ = console::SameTerminal(read_fd_) || console::SameTerminal(write_fd_);
  is_line_ = IsTerminalLine(read_fd_);
  // The console keeps its own terminal's modes; any other line is ours to set.
  if (is_line_ && !console_terminal_) SaveLine(read_fd_, saved_line_);
  modem_lines_ = is_line_ && ReadCarrierDetect(read_fd_, dcd_);
  const bool reads_socket = IsSocket(read_fd_);
  is_socket_ = reads_socket || IsSocket(write_fd_);
  // A socket's input can raise a signal: output then needs no read between its
  // bytes while nothing comes. Its settings are put back whenever it is given away.
  saved_signalling_ = SavedSignalling{};
  if (reads_socket) SaveSignalling(read_fd_, saved_signalling_);
  bool telnet = choice_.protocol == Protocol::kTelnet || (choice_.protocol == Protocol::kAuto && is_socket_ && !PeerIsLocal(read_fd_));
  if (is_socket_) {
    ConfigureSocket(read_fd_, Timings().send_timeout_ms);
    if (write_fd_ != read_fd_) ConfigureSocket(write_fd_, Timings().send_timeout_ms);
  }
  open_ = true;
  TakeChannel();
  codec_.Start(telnet, choice_.utf8, *this);
  PushNow();
  Restatus();
  return true;
}

void Port::CheckLine(std::uint64_t now) {
  calls_since_check_ = 0;
  last_input_check_us_ = now;
  if (hung_up_) return;
  seen_signals_ = ChannelInputSignals();  // a signal from here on means another look
  look_due_ = !ReadInput();
  if (modem_lines_) ReadCarrierDetect(read_fd_, dcd_);
  Restatus();
}

void Port::TakeChannel() {
  // The writing side first: when both are one open file, the reading side's signal
  // flag is the one that stays.
  if (write_fd_ != read_fd_) SetDescriptorFlags(write_fd_, NonBlocking(saved_write_flags_));
  SetDescriptorFlags(read_fd_, NonBlocking(saved_read_flags_));
  // The signal goes to the door; the flag that raises it is set only while output
  // runs (a wait for a key must not be broken by it).
  input_signalled_ = saved_signalling_.saved && SignalChannelInput(read_fd_);
  signalling_ = false;
  if (is_line_ && !console_terminal_) {
    // Only a device the driver opened gets a rate; an inherited line keeps the BBS's.
    SetRaw8N1(read_fd_, choice_.kind == ChannelKind::kDevice ? choice_.locked_rate : 0);
  }
  last_input_check_us_ = 0;
  last_progress_us_ = NowUs();
}

void Port::GiveChannel() {
  if (is_line_ && !console_terminal_) RestoreLine(read_fd_, saved_line_);
  SetDescriptorFlags(read_fd_, saved_read_flags_);
  if (write_fd_ != read_fd_) SetDescriptorFlags(write_fd_, saved_write_flags_);
  if (input_signalled_) RestoreSignalling(read_fd_, saved_signalling_);
  input_signalled_ = signalling_ = false;
}

void Port::Retake() {
  if (!open_ || !released_) return;
  released_ = false;
  TakeChannel();
}

void Port::Release() {
  if (!open_ || released_) return;
  FlushOutput();
  GiveChannel();
  released_ = true;
}

void Port::Close() {
  if (!open_) return;
  if (!released_) {
    FlushOutput();
    GiveChannel();
  }
  codec_.Stop();
  if (owns_fd_) CloseDevice(read_fd_);
  open_ = false;
  released_ = false;
  Restatus();
}

std::uint16_t Port::WorkOutStatus() const {
  std::uint16_t s = kAlwaysSet;
  if (rx_count_ > 0) s |= kDataWaiting;
  if (TxRoom() >= WireCodec::kMaxEncoded || tx_begin_ > 0) s |= kTransmitRoom;
  if (TxEmpty()) s |= kTransmitEmpty;
  if (Carrier()) s |= kCarrierDetect;
  return s;
}

bool Port::Carrier() const { return open_ && !hung_up_ && (!modem_lines_ || dcd_); }

std::uint16_t Port::SetRate(std::uint8_t code) {
  if (open_ && !released_ && modem_lines_ && choice_.kind == ChannelKind::kDevice && choice_.locked_rate == 0) {
    SetRaw8N1(read_fd_, fossil_abi::RateOfCode(code));
  }
  return StatusWord();
}

std::uint16_t Port::Status() {
  if (!open_ || released_) return StatusWord();
  if (!hung_up_ && HangupSignalled()) HangUp();
  const bool polling = status_calls_in_a_row_ >= kStatusCallsBeforePolling;
  if (!polling) ++status_calls_in_a_row_;
  ++calls_since_check_;
  // Most calls only answer: polling with nothing queued between looks at the line,
  // or output between clock readings.
  if (polling ? (TxEmpty() || output_blocked_) && calls_since_check_ < kPollingCheckCalls
              : calls_since_check_ < kOutputClockCalls) {
    return StatusWord();
  }
  StatusWork(polling);
  return StatusWord();
}

void Port::StatusWork(bool polling) {
  if (polling) {
    // Output the channel would not take is tried again only when the line is looked at.
    bool check = false;
    std::uint64_t now = 0;
    if (calls_since_check_ >= kPollingCheckCalls) {
      calls_since_check_ = 0;
      now = NowUs();
      check = now - last_input_check_us_ >= kPollingCheckUs;
    }
    if (!TxEmpty() && (!output_blocked_ || check)) {
      PushNow();
      answer_wait_ = TxEmpty() && !hung_up_;
    }
    if (check) CheckLine(now);
  } else {
    calls_since_check_ = 0;
    std::uint64_t now = NowUs();
    if (!TxEmpty() && now - pending_since_us_ >= kPushDelayUs) PushNow();
    if (now - last_input_check_us_ >= kInputCheckUs && InputMayWait()) CheckLine(now);
  }
}

bool Port::InputMayWait() {
  if (!input_signalled_) return true;
  if (!signalling_) {
    // Output has run a look's time: from now on the channel says when input comes.
    // What came before is looked at this once.
    SetDescriptorFlags(read_fd_, NonBlocking(saved_read_flags_) | O_ASYNC);
    signalling_ = true;
    return true;
  }
  return look_due_ || ChannelInputSignals() != seen_signals_;
}

void Port::QuietInputSignal() {
  if (!signalling_) return;
  SetDescriptorFlags(read_fd_, NonBlocking(saved_read_flags_));
  signalling_ = false;
}

std::uint16_t Port::Transmit(std::uint8_t byte) {
  status_calls_in_a_row_ = 0;
  if (!open_ || released_ || hung_up_) return StatusWord();
  activity_ = true;
  // The common case, a byte that goes out as it is into a buffer with room.
  if (codec_.PassesAsIs(byte) && tx_end_ < kTxSize) {
    if (TxEmpty()) pending_since_us_ = NowUs();
    tx_[tx_end_++] = byte;
    status_ &= static_cast<std::uint16_t>(~kTransmitEmpty);
    if (TxRoom() < WireCodec::kMaxEncoded) Restatus();
    return StatusWord();
  }
  TransmitEncoded(byte);
  return StatusWord();
}

std::size_t Port::TransmitBlock(const std::uint8_t* data, std::size_t n) {
  status_calls_in_a_row_ = 0;
  if (!open_ || released_ || hung_up_) return n;
  activity_ = true;
  if (TxEmpty() && n > 0) pending_since_us_ = NowUs();
  if (TxRoom() < n && tx_begin_ > 0) {
    std::memmove(tx_.data(), tx_.data() + tx_begin_, tx_end_ - tx_begin_);
    tx_end_ -= tx_begin_;
    tx_begin_ = 0;
  }
  std::size_t taken = 0;
  while (taken < n && !hung_up_) {
    // The bytes that go out as they are, copied whole while they fit.
    std::size_t plain = taken;
    const std::size_t most = taken + std::min(n - taken, TxRoom());
    while (plain < most && codec_.PassesAsIs(data[plain])) ++plain;
    std::memcpy(tx_.data() + tx_end_, data + taken, plain - taken);
    tx_end_ += plain - taken;
    taken = plain;
    if (taken == n || TxRoom() < WireCodec::kMaxEncoded) break;
    TransmitEncoded(data[taken++]);
  }
  // The status call's pacing counts bytes of output, however they came.
  calls_since_check_ += static_cast<std::uint32_t>(std::min<std::size_t>(taken, kOutputClockCalls));
  Restatus();
  return taken;
}

void Port::TransmitEncoded(std::uint8_t byte) {
  std::uint8_t wire[WireCodec::kMaxEncoded];
  const std::size_t n = codec_.Encode(byte, wire);
  QueueWire(wire, n);
}

void Port::QueueWire(const std::uint8_t* data, std::size_t n) {
  if (hung_up_) return;
  if (TxRoom() < n && tx_begin_ > 0) {
    std::memmove(tx_.data(), tx_.data() + tx_begin_, tx_end_ - tx_begin_);
    tx_end_ -= tx_begin_;
    tx_begin_ = 0;
  }
  // A full buffer: wait until the channel has taken it, or declare the line dead.
  if (TxRoom() < n && !PushUntilSent(Timings().send_timeout_ms, true)) return;
  if (TxEmpty()) pending_since_us_ = NowUs();
  std::memcpy(tx_.data() + tx_end_, data, n);
  tx_end_ += n;
  Restatus();
}

void Port::PushNow() {
  if (!open_ || released_) return;
  while (!TxEmpty() && !hung_up_) {
    const std::uint8_t* p = tx_.data() + tx_begin_;
    std::size_t n = tx_end_ - tx_begin_;
    ssize_t w = is_socket_ ? send(write_fd_, p, n, MSG_NOSIGNAL) : write(write_fd_, p, n);
    if (w > 0) {
      tx_begin_ += static_cast<std::size_t>(w);
      last_progress_us_ = NowUs();
      output_blocked_ = false;
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && TransientError(errno)) {
      output_blocked_ = true;
      break;
    }
    HangUp();  // EPIPE, ECONNRESET, EIO: the caller is gone
  }
  if (TxEmpty()) tx_begin_ = tx_end_ = 0;
  Restatus();
}

bool Port::PushUntilSent(int bound_ms, bool hang_up_at_bound) {
  last_progress_us_ = NowUs();
  while (true) {
    PushNow();
    if (hung_up_) return false;
    if (TxEmpty()) return true;
    if (HangupSignalled()) {
      HangUp();
      return false;
    }
    std::uint64_t idle_ms = (NowUs() - last_progress_us_) / 1000;
    int bound = EffectiveBound(bound_ms);
    if (idle_ms >= static_cast<std::uint64_t>(bound)) {
      // No progress for the whole bound: a peer that never reads.
      if (hang_up_at_bound) {
        HangUp();
      } else {
        tx_begin_ = tx_end_ = 0;
        Restatus();
      }
      return false;
    }
    pollfd p{write_fd_, POLLOUT, 0};
    int wait = std::min(kWaitSliceMs, bound - static_cast<int>(idle_ms));
    if (poll(&p, 1, wait) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      HangUp();
      return false;
    }
  }
}

void Port::DrainKernelQueue(int bound_ms) {
  int queued = KernelOutputQueued(write_fd_);
  std::uint64_t last_change = NowUs();
  while (queued > 0 && Carrier()) {
    if ((NowUs() - last_change) / 1000 >= static_cast<std::uint64_t>(EffectiveBound(bound_ms))) return;
    Nap(kDrainPollMs);
    int now_queued = KernelOutputQueued(write_fd_);
    if (now_queued < queued) last_change = NowUs();
    queued = now_queued;
  }
}

void Port::FlushOutput() {
  if (!open_ || released_) return;
  if (!Carrier()) {
    tx_begin_ = tx_end_ = 0;  // nobody to send it to
    Restatus();
    return;
  }
  if (PushUntilSent(Timings().flush_bound_ms, false) && is_line_) DrainKernelQueue(Timings().flush_bound_ms);
}

std::uint16_t Port::Receive() {
  if (!open_ || released_) return kReceiveTimedOut;
  // Receive with wait: push what is queued (the prompt), then wait for a byte.
  while (rx_count_ == 0 && !hung_up_) {
    if (HangupSignalled() || TerminateSignalled()) break;
    PushNow();
    pollfd entries[2];
    std::size_t n = AddPollEntries(entries);
    poll(entries, n, kWaitSliceMs);
    OnPollResult(entries, n);
  }
  if (rx_count_ == 0) return kReceiveTimedOut;
  activity_ = true;
  std::uint8_t b = rx_[rx_head_];
  rx_head_ = (rx_head_ + 1) % kRxSize;
  --rx_count_;
  Restatus();
  return b;
}

void Port::SetDtr(bool high) {
  if (!open_ || released_) return;
  if (high) {
    if (modem_lines_) fossil::SetDtr(read_fd_, true);
    return;
  }
  // A modem hangs up on DTR low, so what was queued before goes out first.
  if (Carrier()) PushUntilSent(kDtrFlushMs, false);
  if (modem_lines_ && fossil::SetDtr(read_fd_, false)) return;  // DCD drops as the modem hangs up
  if (is_socket_) {
    ShutdownSocket(read_fd_);
    if (write_fd_ != read_fd_) ShutdownSocket(write_fd_);
  }
  HangUp();
}

bool Port::TakeActivity() { return std::exchange(activity_, false); }

std::size_t Port::AddPollEntries(pollfd* entries) {
  if (!open_ || released_ || hung_up_) return 0;
  std::size_t n = 0;
  short read_events = rx_count_ < kRxSize ? POLLIN : 0;
  short write_events = TxEmpty() ? 0 : POLLOUT;
  if (read_fd_ == write_fd_) {
    if (read_events | write_events) entries[n++] = {read_fd_, static_cast<short>(read_events | write_events), 0};
  } else {
    if (read_events) entries[n++] = {read_fd_, read_events, 0};
    if (write_events) entries[n++] = {write_fd_, write_events, 0};
  }
  return n;
}

void Port::OnPollResult(const pollfd* entries, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    short r = entries[i].revents;
    // A wait that found nothing to read has looked at the line as a read would.
    if (entries[i].fd == read_fd_ && (entries[i].events & POLLIN) && !(r & POLLIN)) last_input_check_us_ = NowUs();
    if (r == 0) continue;
    if (entries[i].fd == read_fd_ && (r & (POLLIN | POLLHUP | POLLERR))) {
      // Read first: a peer may send its last bytes and close at once.
      last_input_check_us_ = NowUs();
      ReadInput();
      if (r & (POLLHUP | POLLERR)) HangUp();
    }
    if (entries[i].fd == write_fd_ && (r & POLLOUT)) PushNow();
    if (r & POLLNVAL) HangUp();
  }
}

bool Port::ReadInput() {
  std::size_t room = std::min(kRxSize - rx_count_, scratch_.size());
  if (hung_up_) return true;
  if (room == 0) return false;
  ssize_t n = read(read_fd_, scratch_.data(), room);
  if (n > 0) {
    activity_ = true;
    codec_.FeedWire(scratch_.data(), static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n) < room;
  }
  if (n == 0 || !TransientError(errno)) HangUp();  // end of file, EIO from a hung-up line, ECONNRESET
  return true;
}

void Port::PutReceived(std::uint8_t byte) {
  if (rx_count_ == kRxSize) return;  // cannot happen: a read never takes more than the room
  rx_[(rx_head_ + rx_count_) % kRxSize] = byte;
  ++rx_count_;
  status_ |= kDataWaiting;
}

void Port::HangUp() {
  hung_up_ = true;
  tx_begin_ = tx_end_ = 0;  // output to a dropped line is lost
  Restatus();
}

bool Port::CheckReleasedHangUp() {
  if (!open_ || !released_) return false;
  if (hung_up_) return true;
  // No POLLIN: what the caller sends is the program's to read. A socket whose peer
  // closed shows POLLRDHUP; a pipe without a writer or a hung-up terminal POLLHUP; a
  // pipe without a reader or a reset connection POLLERR; these come without reading.
  pollfd entries[2];
  nfds_t n = 0;
  entries[n++] = {read_fd_, POLLRDHUP, 0};
  if (write_fd_ != read_fd_) entries[n++] = {write_fd_, POLLRDHUP, 0};
  bool gone = false;
  if (poll(entries, n, 0) > 0) {
    for (nfds_t i = 0; i < n; ++i) gone |= (entries[i].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
  }
  // A modem line tells its carrier without being read.
  if (!gone && modem_lines_) gone = ReadCarrierDetect(read_fd_, dcd_) && !dcd_;
  if (gone) HangUp();
  return gone;
}

int Port::ChildDescriptor() const {
  if (!open_) return -1;
  if (read_fd_ == write_fd_) return read_fd_;
  // Standard input and output as one descriptor: only when both are one file open for both.
  return OpenForReadAndWrite(saved_read_flags_) && IdOfDescriptor(read_fd_) == IdOfDescriptor(write_fd_) ? read_fd_ : -1;
}

std::string Port::ChildMapping() const {
  std::string m = "COM" + std::to_string(number_ + 1) + "=fd:N," + (codec_.Telnet() ? "telnet" : "raw");
  if (choice_.utf8) m += ",utf8";
  return m;
}

}  // namespace platform::fossil
