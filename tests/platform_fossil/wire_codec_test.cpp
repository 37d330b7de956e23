// The wire codec alone, with no descriptor: each CP437 byte goes on the wire and
// comes back as itself on every kind of line, and what the door offers a telnet
// client at the start.
#include <gtest/gtest.h>

#include <string>

#include "platform/fossil/wire_codec.h"

namespace {

using platform::fossil::WireCodec;

// Collects what the codec hands on.
struct Collector : platform::fossil::WireSink {
  std::string door;
  std::string answers;
  bool lost = false;

  void ToDoor(std::uint8_t byte) override { door += static_cast<char>(byte); }
  void ToWire(const std::uint8_t* data, std::size_t n) override { answers.append(reinterpret_cast<const char*>(data), n); }
  void TelnetLost() override { lost = true; }
};

struct LineKind {
  const char* name;
  bool telnet, utf8;
};

constexpr LineKind kLines[] = {{"raw", false, false}, {"telnet", true, false}, {"UTF-8", false, true}, {"telnet UTF-8", true, true}};

// A door byte's wire form: FFh doubled on a telnet wire only, UTF-8 of at most
// three bytes, and what the caller sends back in that form reaches the door as the
// same byte.
TEST(WireCodecTest, EveryCp437ByteRoundTripsOnEveryLine) {
  for (const LineKind& line : kLines) {
    for (int b = 0; b < 256; ++b) {
      SCOPED_TRACE(std::string(line.name) + " byte " + std::to_string(b));
      Collector sink;
      WireCodec codec;
      codec.Start(line.telnet, line.utf8, sink);
      const auto byte = static_cast<std::uint8_t>(b);
      std::uint8_t wire[WireCodec::kMaxEncoded];
      const std::size_t n = codec.Encode(byte, wire);
      ASSERT_GE(n, 1u);
      ASSERT_LE(n, line.utf8 ? 3u : 2u);
      // The transmit call's short way must give what the codec would.
      if (codec.PassesAsIs(byte)) {
        EXPECT_TRUE(n == 1 && wire[0] == byte);
      }
      if (!line.utf8) {
        EXPECT_EQ(n, line.telnet && b == 0xFF ? 2u : 1u);
      }
      codec.FeedWire(wire, n);
      EXPECT_EQ(sink.door, std::string(1, static_cast<char>(byte)));
      EXPECT_FALSE(sink.lost);
    }
  }
}

TEST(WireCodecTest, OnlyATelnetWireGetsTheOffer) {
  for (const LineKind& line : kLines) {
    SCOPED_TRACE(line.name);
    Collector sink;
    WireCodec codec;
    codec.Start(line.telnet, line.utf8, sink);
    EXPECT_EQ(codec.Telnet(), line.telnet);
    EXPECT_EQ(sink.answers, line.telnet ? "\xFF\xFB\x01\xFF\xFB\x03" : "");
  }
}

}  // namespace
