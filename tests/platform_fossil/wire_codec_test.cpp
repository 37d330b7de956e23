// The wire codec alone, with no descriptor: each CP437 byte goes on the wire and
// comes back as itself on every kind of line (LF as the Enter it is), the client's
// Enter in all its forms, what the door offers a telnet client
// at the start, and long subnegotiations framed as the telnet library reads them.
#include <gtest/gtest.h>

#include <string>

#include "platform/fossil/subnegotiation_guard.h"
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

// Hands the codec the caller's wire in pieces of chunk bytes.
void FeedInChunks(WireCodec& codec, const std::string& wire, std::size_t chunk) {
  for (std::size_t at = 0; at < wire.size(); at += chunk) {
    const std::string piece = wire.substr(at, chunk);
    codec.FeedWire(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
  }
}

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
      const char back = static_cast<char>(byte == '\n' ? '\r' : byte);  // a lone LF is Enter
      EXPECT_EQ(sink.door, std::string(1, back));
      EXPECT_FALSE(sink.lost);
    }
  }
}

// A netcat-style caller's lone LF did nothing; every client's Enter is one CR on
// every line, however the wire is cut. A raw line keeps a NUL after CR, since it
// may begin a PC key.
TEST(WireCodecTest, TheClientsEnterIsOneCrOnEveryLine) {
  const struct {
    const char* name;
    std::string wire, door, raw_door;
  } cases[] = {
      {"a lone LF", "a\nb", "a\rb", "a\rb"},
      {"CR LF", "a\r\nb", "a\rb", "a\rb"},
      {"two lone LFs", "\n\n", "\r\r", "\r\r"},
      {"CR then CR LF", "\r\r\n", "\r\r", "\r\r"},
      {"LF then CR LF", "\n\r\n", "\r\r", "\r\r"},
      {"CR NUL", std::string("a\r\0b", 4), "a\rb", std::string("a\r\0b", 4)},
  };
  for (const LineKind& line : kLines) {
    for (const auto& c : cases) {
      for (std::size_t chunk = 1; chunk <= c.wire.size(); ++chunk) {
        SCOPED_TRACE(std::string(line.name) + ", " + c.name + ", chunk " + std::to_string(chunk));
        Collector sink;
        WireCodec codec;
        codec.Start(line.telnet, line.utf8, sink);
        FeedInChunks(codec, c.wire, chunk);
        EXPECT_EQ(sink.door, line.telnet ? c.door : c.raw_door);
      }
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
    EXPECT_EQ(sink.answers, line.telnet ? "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x1F" : "");
  }
}

// Framings where the guard in front of the telnet library once lost track of a
// subnegotiation (and then let a long one through as typed keys) or saw one where
// the library saw data (and dropped the caller's keys): each is fed whole and in
// small chunks, and the door gets the data of a telnet reading.
TEST(WireCodecTest, LongSubnegotiationsAreFollowedAsTheLibraryReadsThem) {
  const std::string iac = "\xFF", sb = "\xFA", se = "\xF0", will = "\xFB", ttype = "\x18";
  constexpr std::size_t kPastTheLibrarysBuffer = 24000;  // its own cap is 16 KB
  const std::string body(kPastTheLibrarysBuffer, 'k');
  const std::string keys(2 * platform::fossil::SubnegotiationGuard::kMaxBody, 'd');
  struct Case {
    const char* name;
    std::string wire, door;
  } cases[] = {
      {"option FFh", "a" + iac + sb + iac + body + iac + se + "b", "ab"},
      {"ended by IAC SB, which begins the next one", "a" + iac + sb + ttype + "x" + iac + sb + ttype + body + iac + se + "b",
       "ab"},
      {"ended by a negotiation whose option is FFh", "a" + iac + sb + ttype + "x" + iac + will + iac + sb + keys,
       "a" + sb + keys},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {c.wire.size(), std::size_t{7}}) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
      Collector sink;
      WireCodec codec;
      codec.Start(true, false, sink);
      FeedInChunks(codec, c.wire, chunk);
      EXPECT_EQ(sink.door, c.door);
      EXPECT_FALSE(sink.lost);
    }
  }
}

// The door asks no caller to compress: a caller's COMPRESS2 start is a subnegotiation
// like any other, and the zlib stream after it (here one that unpacks to a thousand
// WILL EXOPL, to be answered each) reaches the door as the telnet data it is.
TEST(WireCodecTest, ACallersCompressedStreamIsNotUnpacked) {
  const std::string start("\xFF\xFA\x56\xFF\xF0", 5);
  const std::string deflated(
      "\x78\xda\xed\xc2\x31\x11\x00\x00\x0c\x03\x21\xff\x9a\x3b\x7c\x6d\x64\x80\xa3\x2b\x55\x55\x75\xfb\x03\xbf\x89\x9d\x4e",
      29);
  std::string data = deflated;
  data.erase(data.find("\xff\x9a"), 2);  // IAC and a command without an option
  for (std::size_t chunk : {start.size() + deflated.size(), std::size_t{1}}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    Collector sink;
    WireCodec codec;
    codec.Start(true, false, sink);
    sink.answers.clear();
    const std::string wire = start + deflated;
    FeedInChunks(codec, wire, chunk);
    EXPECT_EQ(sink.door, data);
    EXPECT_EQ(sink.answers, "");
    EXPECT_FALSE(sink.lost);
  }
}

// A subnegotiation the caller ends with IAC and another command: the command is read
// as that command whatever the option, and the bytes after it are what they are. An
// environment option's body once made the library take the next byte for the
// command, so "SB COMPRESS2" written as data after it opened a compressed stream.
TEST(WireCodecTest, ASubnegotiationEndedByAnotherCommandLeavesThatCommand) {
  struct Case {
    const char* name;
    std::string wire, door, answers;
  };
  const Case cases[] = {
      {"environment, then data that reads as SB COMPRESS2",
       std::string("\xFF\xFA\x27\x01\xFF\x34\xFA\x56\xFF\x00\x00\x00", 12), std::string("\xFA\x56\x00\x00", 4), ""},
      {"environment, then WILL ECHO", std::string("\xFF\xFA\x27\x01\x00\xFF\xFB\x01" "A", 9), "A",
       std::string("\xFF\xFE\x01", 3)},
      {"old environment, then a command", std::string("\xFF\xFA\x24\x02\xFF\xF1" "AB", 8), "AB", ""},
      {"terminal type, then a command", std::string("\xFF\xFA\x18\x01\xFF\xF1" "AB", 8), "AB", ""},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {c.wire.size(), std::size_t{1}}) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
      Collector sink;
      WireCodec codec;
      codec.Start(true, false, sink);
      sink.answers.clear();
      FeedInChunks(codec, c.wire, chunk);
      EXPECT_EQ(sink.door, c.door);
      EXPECT_EQ(sink.answers, c.answers);
      EXPECT_FALSE(sink.lost);
    }
  }
}

}  // namespace
