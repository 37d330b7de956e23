// One open FOSSIL port: the descriptors of its channel, the receive and transmit
// buffers, the status call's pacing, and the carrier. What the wire speaks (telnet,
// UTF-8) is the wire codec's.
#pragma once

#include <poll.h>

#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/fossil/input_signal.h"
#include "platform/fossil/port_map.h"
#include "platform/fossil/serial_line.h"
#include "platform/fossil/wire_codec.h"

namespace platform::fossil {

class Port final : private WireSink {
 public:
  Port(std::uint32_t number, const PortChoice& choice);
  ~Port();
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;

  // Opens the channel (the first function 04h); false with the reason.
  bool Open(std::string& reason);
  // Function 04h on a released port: reads the channel again.
  void Retake();
  // Function 05h: pushes out pending output, stops reading, puts the channel's
  // modes back so a launched program may use it.
  void Release();
  // The end of the program: bounded flush, modes put back, own descriptors closed.
  void Close();

  std::uint16_t SetRate(std::uint8_t code);  // 00h
  std::uint16_t Transmit(std::uint8_t byte);  // 01h: queue, waiting only while the buffer is full
  // 19h: queues as many of the n bytes as the buffer takes now, without waiting;
  // how many. A line that is gone takes them all, as 01h drops its byte.
  std::size_t TransmitBlock(const std::uint8_t* data, std::size_t n);
  std::uint16_t Receive();                    // 02h: a byte, waiting for one
  std::uint16_t Status();                     // 03h: data waiting (AH bit 0), carrier (AL bit 7)
  void SetDtr(bool high);                     // 06h
  void FlushOutput();                         // 08h: bounded wait until queued output is sent

  // The idle release's view of the port.
  bool Released() const { return released_; }
  bool Carrier() const;
  // The carrier is DCD on a serial line, which only a look at the modem lines shows
  // (CLOCAL: a drop raises no hang-up the wait would see).
  bool CarrierNeedsLooks() const { return open_ && !released_ && !hung_up_ && modem_lines_; }
  bool InputWaiting() const { return rx_count_ > 0; }
  // Whether anything was written or read since the last call.
  bool TakeActivity();
  // The same, without taking it.
  bool HasActivity() const { return activity_; }
  // Whether a status call just sent out output the door wrote before it began to
  // poll for a key (an echo, a prompt): once per such push.
  bool TakeAnswerWait() { return std::exchange(answer_wait_, false); }
  // The caller's window size as the wire reported it (0 x 0 before a report) and
  // the number of reports, for the driver's window-size call.
  std::uint16_t WindowColumns() const { return codec_.WindowColumns(); }
  std::uint16_t WindowRows() const { return codec_.WindowRows(); }
  std::uint16_t WindowReports() const { return codec_.WindowReports(); }
  bool SpeaksTelnet() const { return codec_.Telnet(); }
  // The status word as it is now, without the status call's work.
  std::uint16_t CurrentStatus() const { return StatusWord(); }
  // Writes what the kernel takes now, without waiting.
  void PushNow();
  // Before the door waits on the channel: its input signal, asked for while output
  // ran, is switched off, so it cannot break the wait.
  void QuietInputSignal();
  // The descriptors to wait on (at most 2 entries): input with room, output pending.
  std::size_t AddPollEntries(pollfd* entries);
  // Acts on what the wait found.
  void OnPollResult(const pollfd* entries, std::size_t count);

  // Whether the channel is the local console's own terminal.
  bool OnConsoleTerminal() const { return console_terminal_; }
  // A launched program's view of a released port: one descriptor and its entry.
  int ChildDescriptor() const;
  std::string ChildMapping() const;
  // A released port: looks at the channel for the caller's hang-up without reading
  // it, and marks the port hung up when the caller is gone. True when it is.
  bool CheckReleasedHangUp();
  // Whether fd is one of this port's descriptors.
  bool Uses(int fd) const { return open_ && (fd == read_fd_ || fd == write_fd_); }

 private:
  static constexpr std::size_t kRxSize = 4096;
  static constexpr std::size_t kTxSize = 131072;

  void TakeChannel();
  // The status call's periodic work: pushing queued output and looking at the line.
  [[gnu::noinline]] void StatusWork(bool polling);
  // A byte the codec turns into other wire bytes (UTF-8, a doubled IAC), or a full buffer.
  [[gnu::noinline]] void TransmitEncoded(std::uint8_t byte);
  void GiveChannel();
  // Reads what has arrived and the modem lines: the status call's look at the line.
  void CheckLine(std::uint64_t now);
  // Reads what the channel holds, as much as the ring has room for; false when
  // more may be left (the read filled all the room, or there was none).
  bool ReadInput();
  // Whether a look between bytes of output may find input: always, unless the
  // channel signals its input and no signal came since the last look.
  bool InputMayWait();
  void PutReceived(std::uint8_t byte);
  void QueueWire(const std::uint8_t* data, std::size_t n);
  bool PushUntilSent(int bound_ms, bool hang_up_at_bound);
  void DrainKernelQueue(int bound_ms);
  void HangUp();
  std::size_t TxRoom() const { return kTxSize - tx_end_; }
  bool TxEmpty() const { return tx_begin_ == tx_end_; }
  // The status word, worked out again whenever a part of it changes (a debug build
  // checks that none was missed).
  std::uint16_t StatusWord() const {
    assert(status_ == WorkOutStatus());
    return status_;
  }
  std::uint16_t WorkOutStatus() const;
  void Restatus() { status_ = WorkOutStatus(); }
  // The codec's results: received bytes into the receive buffer, answers queued
  // for the caller, a lost telnet state as a hang-up.
  void ToDoor(std::uint8_t byte) override { PutReceived(byte); }
  void ToWire(const std::uint8_t* data, std::size_t n) override { QueueWire(data, n); }
  void TelnetLost() override { HangUp(); }

  std::uint32_t number_;
  PortChoice choice_;
  int read_fd_ = -1;
  int write_fd_ = -1;
  bool owns_fd_ = false;  // a device the driver opened
  int saved_read_flags_ = -1;
  int saved_write_flags_ = -1;
  SavedLine saved_line_;
  bool open_ = false;
  bool released_ = false;
  bool is_line_ = false;       // a terminal line
  bool modem_lines_ = false;   // a serial line with DCD and DTR
  bool dcd_ = true;
  bool is_socket_ = false;
  SavedSignalling saved_signalling_;  // the reading socket's signal settings before the door's
  bool input_signalled_ = false;      // the channel's input signal is the door's while it has it
  bool signalling_ = false;           // the channel raises it (only while output runs)
  bool look_due_ = true;              // the next look reads whatever the signals say
  std::uint32_t seen_signals_ = 0;    // the input signals counted at the last look
  bool console_terminal_ = false;
  bool hung_up_ = false;
  bool activity_ = false;
  bool output_blocked_ = false;    // the channel took no more output at the last push
  std::uint8_t status_calls_in_a_row_ = 0;  // since the last transmit, counted up to polling
  bool answer_wait_ = false;       // a status call while polling has just sent all queued output
  std::uint16_t status_ = 0;
  WireCodec codec_;
  std::uint32_t calls_since_check_ = 0;  // status calls since the line was last looked at
  std::uint64_t last_input_check_us_ = 0;
  std::uint64_t pending_since_us_ = 0;  // when the oldest unsent byte was queued
  std::uint64_t last_progress_us_ = 0;

  std::array<std::uint8_t, kRxSize> rx_{};
  std::size_t rx_head_ = 0;
  std::size_t rx_count_ = 0;
  std::array<std::uint8_t, kTxSize> tx_{};
  std::size_t tx_begin_ = 0;
  std::size_t tx_end_ = 0;
  std::array<std::uint8_t, kRxSize> scratch_{};
};

}  // namespace platform::fossil
