// Fuzzes the FOSSIL driver's telnet input path: a port on one end of a socket pair,
// the caller's arbitrary bytes written to the other end in chunks and taken in
// through the port's own reads. What reaches the door is exactly the data a telnet
// reading of the bytes gives (commands, negotiations and subnegotiations gone, an
// over-long subnegotiation as wholly as a short one, IAC IAC as one FFh, the LF or
// NUL after a CR dropped, a lone LF as CR, UTF-8 turned into CP437 when the port says so); the
// driver's answers are well-formed negotiations, at most one for each one received;
// the carrier stays.
//
// Input: byte 0 flags (bit 0: the caller speaks UTF-8; bits 1-7: the chunk length
// less one), then the caller's bytes.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/cp437_utf8.h"
#include "fuzz/fuzz_machine.h"
#include "platform/fossil/port.h"

namespace {

using fuzz::Require;

constexpr std::uint8_t kIAC = 0xFF;
constexpr std::uint8_t kSE = 0xF0;
constexpr std::uint8_t kSB = 0xFA;
constexpr std::uint8_t kWILL = 0xFB;
constexpr std::uint8_t kDONT = 0xFE;
constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;
constexpr std::uint8_t kNUL = 0x00;
constexpr std::size_t kOfferBytes = 9;               // WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO NAWS

// The telnet reading of the caller's bytes: the data they carry. A COMPRESS2
// subnegotiation is one like any other (the driver takes no compressed stream from
// a caller), and one ended by IAC and a byte other than SE leaves that byte as a
// command (the guard closes the body before the library sees it).
struct TelnetReading {
  enum State { kData, kCommand, kOption, kSbOption, kSbData, kSbIac } state = kData;
  int negotiations = 0;
  std::string data;

  FUZZ_ORACLE void Take(std::uint8_t b) {
    switch (state) {
      case kData:
        if (b == kIAC) {
          state = kCommand;
        } else {
          data += static_cast<char>(b);
        }
        break;
      case kCommand: Command(b); break;
      case kOption:
        ++negotiations;
        state = kData;
        break;
      case kSbOption: state = kSbData; break;
      case kSbData:
        // However long it grows, nothing of a subnegotiation's body is data.
        if (b == kIAC) state = kSbIac;
        break;
      case kSbIac:
        if (b == kIAC) {
          state = kSbData;
        } else {
          // SE ends the subnegotiation; any other byte ends it too and is a command.
          state = kData;
          if (b != kSE) Command(b);
        }
        break;
    }
  }

  // The byte after an IAC.
  FUZZ_ORACLE void Command(std::uint8_t b) {
    if (b == kIAC) {
      data += static_cast<char>(kIAC);
      state = kData;
    } else if (b == kSB) {
      state = kSbOption;
    } else if (b >= kWILL && b <= kDONT) {
      state = kOption;
    } else {
      state = kData;  // a command without an option: dropped
    }
  }
};

// The caller's Enter (CR LF, CR NUL, a lone LF) as one CR, then UTF-8 into CP437
// if asked.
FUZZ_ORACLE std::string AsTheDoorGetsIt(std::string_view data, bool utf8) {
  std::string out;
  bool cr_seen = false;
  common::Utf8ToCp437 decoder;
  for (char c : data) {
    auto b = static_cast<std::uint8_t>(c);
    if (cr_seen) {
      cr_seen = false;
      if (b == kLF || b == kNUL) continue;
    }
    cr_seen = b == kCR;
    if (b == kLF) b = kCR;
    if (utf8) {
      std::uint8_t chars[2];
      const std::size_t k = decoder.Feed(b, chars);
      for (std::size_t j = 0; j < k; ++j) out += static_cast<char>(chars[j]);
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

// Lets the port read the chunk the rig has just sent, then takes every received
// byte. A socket pair holds what was sent as soon as the send returns, so the rig
// hands the port the readiness a wait would find (input) without making the wait;
// the rig's own loop carries no coverage instrumentation.
FUZZ_ORACLE void Drain(platform::fossil::Port& port, std::string& received) {
  pollfd entries[2];
  const std::size_t n = port.AddPollEntries(entries);
  for (std::size_t i = 0; i < n; ++i) entries[i].revents = static_cast<short>(entries[i].events & POLLIN);
  port.OnPollResult(entries, n);
  while (port.InputWaiting()) received += static_cast<char>(port.Receive());
  port.PushNow();
}

// Everything the driver sent to the caller so far.
void ReadAnswers(int fd, std::string& answers) {
  char buf[4096];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) answers.append(buf, static_cast<std::size_t>(n));
}

// The driver's answers are IAC, a negotiation command and an option, again and again.
FUZZ_ORACLE bool WellFormedNegotiations(std::string_view answers) {
  if (answers.size() % 3 != 0) return false;
  for (std::size_t i = 0; i < answers.size(); i += 3) {
    const auto cmd = static_cast<std::uint8_t>(answers[i + 1]);
    if (static_cast<std::uint8_t>(answers[i]) != kIAC || cmd < kWILL || cmd > kDONT) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 0x01) != 0;
  const std::size_t chunk = static_cast<std::size_t>(data[0] >> 1) + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  int pair[2];
  Require(socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0, "no socket pair");
  platform::fossil::PortChoice choice;
  choice.kind = platform::fossil::ChannelKind::kDescriptor;
  choice.descriptor = pair[0];
  choice.protocol = platform::fossil::Protocol::kTelnet;
  choice.utf8 = utf8;

  std::string received, answers;
  TelnetReading reading;
  // Room for everything at once: the door gets no more bytes than were sent.
  received.reserve(bytes.size());
  reading.data.reserve(bytes.size());
  {
    platform::fossil::Port port(0, choice);
    std::string reason;
    Require(port.Open(reason), "the port does not open on a socket");
    for (std::size_t at = 0; at < bytes.size() && port.Carrier(); at += chunk) {
      // A line that has hung up reads nothing more; the caller stops sending.
      const std::string_view piece = bytes.substr(at, chunk);
      Require(
          send(pair[1], piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(piece.size()),
          "the caller's bytes do not fit the socket");
      for (char c : piece) reading.Take(static_cast<std::uint8_t>(c));
      Drain(port, received);
    }
    // The answers wait in the socket (a few kilobytes at most for the longest
    // input), so one read at the end takes them all.
    ReadAnswers(pair[1], answers);
    Require(port.Carrier(), "the caller's bytes hung the line up");
    Require(received.size() <= bytes.size(), "the door got more bytes than the caller sent");
    Require(answers.size() <= kOfferBytes + 3 * static_cast<std::size_t>(reading.negotiations),
            "more answers than negotiations");
    Require(received == AsTheDoorGetsIt(reading.data, utf8), "the door got other bytes than the telnet data");
    Require(WellFormedNegotiations(answers), "the driver sent the caller something other than negotiations");
  }
  close(pair[0]);
  close(pair[1]);
  return 0;
}
