// The caller's wire and the door's bytes, both ways, with no descriptor in sight:
// telnet framing through the telnet library (over-long subnegotiations dropped
// before it sees them), the client's Enter as one CR (CR LF, a lone LF, telnet's
// CR NUL), a data byte FFh doubled on the way out, and CP437 as UTF-8 for a caller
// whose terminal speaks it. The port
// feeds it what it reads and queues what it makes; the fuzz target feeds it alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/cp437_utf8.h"
#include "platform/fossil/subnegotiation_guard.h"

struct telnet_t;
union telnet_event_t;

namespace platform::fossil {

// Where the codec puts what it makes.
class WireSink {
 public:
  // A byte for the door, in the order the caller sent it.
  virtual void ToDoor(std::uint8_t byte) = 0;
  // Bytes for the caller's wire: the telnet offer and the answers to negotiations.
  virtual void ToWire(const std::uint8_t* data, std::size_t n) = 0;
  // The telnet library lost the protocol's state: nothing sensible can follow.
  virtual void TelnetLost() = 0;

 protected:
  ~WireSink() = default;
};

class WireCodec {
 public:
  // The most wire bytes one door byte becomes: UTF-8's three, each FFh doubled.
  static constexpr std::size_t kMaxEncoded = 6;

  WireCodec() = default;
  ~WireCodec() { Stop(); }
  WireCodec(const WireCodec&) = delete;
  WireCodec& operator=(const WireCodec&) = delete;

  // Begins a connection with fresh state; with telnet the door's offer (WILL ECHO,
  // WILL SUPPRESS-GO-AHEAD, DO NAWS) goes to sink at once. Without the library's state
  // (no memory) the line is served as a raw one.
  void Start(bool telnet, bool utf8, WireSink& sink);
  // Ends the connection: the telnet state is freed.
  void Stop();

  // Whether the wire speaks telnet.
  bool Telnet() const { return telnet_ != nullptr; }
  // The caller's window as its last NAWS report gave it (0 x 0 before one), and the
  // number of reports so far, so that a change of size can be seen.
  std::uint16_t WindowColumns() const { return window_columns_; }
  std::uint16_t WindowRows() const { return window_rows_; }
  std::uint16_t WindowReports() const { return window_reports_; }
  // Whether a door byte goes on the wire as it is (the common case, kept inline
  // for the transmit call's short way).
  bool PassesAsIs(std::uint8_t byte) const { return !utf8_ && !(telnet_ && byte == kIAC); }
  // The wire form of one door byte into out; its length, 1 to kMaxEncoded.
  std::size_t Encode(std::uint8_t byte, std::uint8_t out[kMaxEncoded]) const;
  // Takes n bytes from the wire: what they carry for the door, and the answers
  // they ask for, go to the sink. Door bytes are at most n, plus one "?" for a
  // UTF-8 sequence an earlier call began and this one breaks.
  void FeedWire(const std::uint8_t* data, std::size_t n);

 private:
  static constexpr std::uint8_t kIAC = 0xFF;

  // Data as telnet leaves it (every byte of a raw line): Enter as one CR, then
  // UTF-8 into CP437 when the caller speaks it.
  void TakeData(const std::uint8_t* data, std::size_t n);
  // Whether a byte is the second half of the client's Enter: LF after CR on every
  // wire, NUL after CR on a telnet one.
  bool FoldedIntoEnter(std::uint8_t b);
  static void OnTelnetEvent(telnet_t* telnet, telnet_event_t* event, void* user);
  // A subnegotiation: a NAWS report of four bytes sets the window's size.
  void TakeSubnegotiation(std::uint8_t option, const std::uint8_t* data, std::size_t n);

  WireSink* sink_ = nullptr;
  telnet_t* telnet_ = nullptr;
  bool utf8_ = false;
  bool cr_seen_ = false;  // a CR came; a LF (telnet: or NUL) after it is dropped
  SubnegotiationGuard subnegotiation_guard_;  // telnet: over-long subnegotiations dropped
  common::Utf8ToCp437 utf8_in_;
  std::uint16_t window_columns_ = 0;
  std::uint16_t window_rows_ = 0;
  std::uint16_t window_reports_ = 0;
};

}  // namespace platform::fossil
