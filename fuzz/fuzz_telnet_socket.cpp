// Fuzzes the FOSSIL driver's telnet input path over a real channel: a port on one
// end of a socket pair, the caller's bytes written to the other end in chunks and
// taken in through the port's own reads, its receive buffer and its answers'
// transmit. What reaches the door is exactly the data a telnet reading of the bytes
// gives (fuzz/telnet_oracle.h), the answers are well-formed negotiations, at most
// one for each one received, and the carrier stays. Every chunk costs system calls,
// so inputs are cut at kMostCallerBytes; fuzz_telnet checks the same reading of
// inputs of any length in memory, through the wire codec the port feeds.
//
// Input: as fuzz_telnet's (fuzz/telnet_oracle.h).
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_machine.h"
#include "fuzz/telnet_oracle.h"
#include "platform/fossil/port.h"

namespace {

using fuzz::Require;
using namespace telnet_oracle;

// The longest run of the caller's bytes an input sends over the socket.
constexpr std::size_t kMostCallerBytes = 512;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CallerInput input;
  if (!ReadInput(data, size, input)) return 0;
  const std::string_view bytes = input.bytes.substr(0, kMostCallerBytes);

  int pair[2];
  Require(socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0, "no socket pair");
  platform::fossil::PortChoice choice;
  choice.kind = platform::fossil::ChannelKind::kDescriptor;
  choice.descriptor = pair[0];
  choice.protocol = platform::fossil::Protocol::kTelnet;
  choice.utf8 = input.utf8;

  std::string received, answers;
  TelnetReading reading;
  // Room for everything at once: the door gets no more bytes than were sent.
  received.reserve(bytes.size());
  reading.data.reserve(bytes.size());
  {
    platform::fossil::Port port(0, choice);
    std::string reason;
    Require(port.Open(reason), "the port does not open on a socket");
    for (std::size_t at = 0; at < bytes.size() && port.Carrier(); at += input.chunk) {
      // A line that has hung up reads nothing more; the caller stops sending.
      const std::string_view piece = bytes.substr(at, input.chunk);
      Require(
          send(pair[1], piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(piece.size()),
          "the caller's bytes do not fit the socket");
      for (char c : piece) reading.Take(static_cast<std::uint8_t>(c));
      Drain(port, received);
    }
    // The answers wait in the socket (a few hundred bytes at most), so one read at
    // the end takes them all.
    ReadAnswers(pair[1], answers);
    Require(port.Carrier(), "the caller's bytes hung the line up");
    Require(received.size() <= bytes.size(), "the door got more bytes than the caller sent");
    Require(answers.size() <= kOfferBytes + 3 * static_cast<std::size_t>(reading.negotiations),
            "more answers than negotiations");
    Require(received == AsTheDoorGetsIt(reading.data, input.utf8), "the door got other bytes than the telnet data");
    Require(WellFormedNegotiations(answers), "the driver sent the caller something other than negotiations");
  }
  close(pair[0]);
  close(pair[1]);
  return 0;
}
