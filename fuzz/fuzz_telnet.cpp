// Fuzzes the telnet input path in memory: the caller's arbitrary bytes fed in chunks
// to the wire codec a telnet port reads its channel through (the subnegotiation
// guard and the telnet library behind it), with no descriptor, so inputs of any
// length cost no system call. What reaches the door is exactly the data a telnet
// reading of the bytes gives (fuzz/telnet_oracle.h), the codec's answers are
// well-formed negotiations, at most one for each one received, and the telnet state
// is never lost. fuzz_telnet_socket checks the same over a port on a socket pair.
//
// Input: byte 0 flags (bit 0: the caller speaks UTF-8; bits 1-7: the chunk length
// less one), then the caller's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_machine.h"
#include "fuzz/telnet_oracle.h"
#include "platform/fossil/wire_codec.h"

namespace {

using fuzz::Require;
using namespace telnet_oracle;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CallerInput input;
  if (!ReadInput(data, size, input)) return 0;
  Collector sink;
  sink.door.resize(input.bytes.size());
  TelnetReading reading;
  reading.data.reserve(input.bytes.size());
  platform::fossil::WireCodec codec;
  codec.Start(true, input.utf8, sink);
  for (std::size_t at = 0; at < input.bytes.size() && !sink.lost; at += input.chunk) {
    const std::string_view piece = input.bytes.substr(at, input.chunk);
    codec.FeedWire(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
    for (char c : piece) reading.Take(static_cast<std::uint8_t>(c));
  }
  codec.Stop();
  const std::string_view door = std::string_view(sink.door).substr(0, sink.door_size);
  Require(!sink.lost, "the caller's bytes lost the telnet state");
  Require(door.size() <= input.bytes.size(), "the door got more bytes than the caller sent");
  Require(sink.answers.size() <= kOfferBytes + 3 * static_cast<std::size_t>(reading.negotiations),
          "more answers than negotiations");
  Require(door == AsTheDoorGetsIt(reading.data, input.utf8), "the door got other bytes than the telnet data");
  Require(WellFormedNegotiations(sink.answers), "the codec sent the caller something other than negotiations");
  return 0;
}
