// Fuzzes the wire codec alone, without a socket: the caller's wire bytes fed in
// chunks, the door's bytes and the codec's answers collected from its sink.
//
// Input: byte 0 flags (bit 0: the caller speaks UTF-8; bit 1: the wire speaks
// telnet; bit 2: the rest is a script of pieces rather than the wire itself; bits
// 3-7: the chunk length less one), then the rest.
//
// On any wire: each chunk gives the door at most one byte per wire byte, plus one
// "?" for a UTF-8 sequence an earlier chunk began; a raw line without UTF-8 hands
// the door exactly its bytes but for the client's Enter (CR LF and a lone LF as
// one CR); the answers are well-formed negotiations, none on a
// raw line, and never more than the negotiations the wire could hold.
//
// A script is a run of pieces, each written to the wire with what the door must
// get for it: data (the door's own bytes put on the wire by the codec, so IAC IAC
// must arrive as one FFh and UTF-8 must give back each CP437 character), the
// client's Enter (CR LF, telnet's CR NUL and a lone LF as one CR), negotiations, commands, and
// subnegotiations short and far past every buffer (nothing of them may reach the
// door). The door must get exactly what the pieces say.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_machine.h"
#include "fuzz/telnet_oracle.h"
#include "platform/fossil/wire_codec.h"

namespace {

using fuzz::Require;
using platform::fossil::WireCodec;

using namespace telnet_oracle;

constexpr std::uint8_t kCompress2 = 86;  // the guard hands it on as another option, EXOPL
constexpr std::size_t kLongBodyUnit = 1024;   // a long subnegotiation: 1 to 32 of these
constexpr std::size_t kMaxScriptWire = 96 * 1024;  // a script stops once its wire is this long

// Feeds wire to the codec in chunks, checking the door's bytes per chunk.
FUZZ_ORACLE void Feed(WireCodec& codec, Collector& sink, std::string_view wire, std::size_t chunk, bool utf8) {
  for (std::size_t at = 0; at < wire.size(); at += chunk) {
    const std::string_view piece = wire.substr(at, chunk);
    const std::size_t before = sink.door_size;
    codec.FeedWire(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
    Require(sink.door_size - before <= piece.size() + (utf8 ? 1 : 0), "a chunk gave the door more bytes than it held");
  }
}

// Reads the script's bytes one at a time; past the end every byte is 0.
struct Reader {
  std::string_view bytes;
  std::size_t at = 0;
  FUZZ_ORACLE bool More() const { return at < bytes.size(); }
  FUZZ_ORACLE std::uint8_t Next() { return at < bytes.size() ? static_cast<std::uint8_t>(bytes[at++]) : 0; }
};

// A script's wire and what the door must get for it.
struct Script {
  std::string wire;
  std::string door;
  std::size_t negotiations = 0;
};

// Data: door bytes as the codec puts them on the wire. A CR is left out here (the
// Enter piece covers it), so no LF or NUL that follows one is mistaken for Enter.
FUZZ_ORACLE void AddData(Reader& in, const WireCodec& codec, Script& s) {
  const std::size_t length = in.Next() % 16 + 1;
  for (std::size_t i = 0; i < length; ++i) {
    std::uint8_t b = in.Next();
    if (b == kCR) b = '.';
    std::uint8_t wire[WireCodec::kMaxEncoded];
    const std::size_t n = codec.Encode(b, wire);
    Require(n >= 1 && n <= WireCodec::kMaxEncoded, "a door byte took no or too many wire bytes");
    s.wire.append(reinterpret_cast<const char*>(wire), n);
    s.door += static_cast<char>(b == kLF ? kCR : b);  // a lone LF is Enter
  }
}

// The client's Enter: CR LF (one CR), CR NUL (one CR on a telnet wire; a raw one
// keeps the NUL, which may begin a PC key), or a CR and a key.
FUZZ_ORACLE void AddEnter(Reader& in, bool telnet, Script& s) {
  const std::uint8_t form = in.Next() % 3;
  const std::uint8_t after = form == 0 ? kLF : form == 1 ? kNUL : static_cast<std::uint8_t>('a' + in.Next() % 26);
  s.wire += static_cast<char>(kCR);
  s.wire += static_cast<char>(after);
  s.door += static_cast<char>(kCR);
  if (form == 2 || (!telnet && form == 1)) s.door += static_cast<char>(after);
}

// A negotiation: IAC WILL, WONT, DO or DONT and any option.
FUZZ_ORACLE void AddNegotiation(Reader& in, Script& s) {
  s.wire += static_cast<char>(kIAC);
  s.wire += static_cast<char>(kWILL + in.Next() % 4);
  s.wire += static_cast<char>(in.Next());
  ++s.negotiations;
}

// A command without an option: IAC and any byte below SB (SE, NOP, ... GA, others).
FUZZ_ORACLE void AddCommand(Reader& in, Script& s) {
  s.wire += static_cast<char>(kIAC);
  s.wire += static_cast<char>(in.Next() % kSB);
}

// A subnegotiation of any option but COMPRESS2: IAC SB, the option, a body short or
// far past the library's buffer (its FFh doubled), IAC SE.
FUZZ_ORACLE void AddSubnegotiation(Reader& in, Script& s) {
  std::uint8_t option = in.Next();
  if (option == kCompress2) ++option;
  const std::uint8_t size = in.Next();
  const std::size_t length = size < 128 ? size % 64 : ((size - 128u) % 32 + 1) * kLongBodyUnit;
  const std::uint8_t seed = in.Next();
  // Written in place into room for the longest form, then cut to size.
  const std::size_t start = s.wire.size();
  s.wire.resize(start + 3 + 2 * length + 2);
  char* out = s.wire.data() + start;
  *out++ = static_cast<char>(kIAC);
  *out++ = static_cast<char>(kSB);
  *out++ = static_cast<char>(option);
  for (std::size_t i = 0; i < length; ++i) {
    // Short bodies come from the input; long ones repeat a pattern from its seed.
    const std::uint8_t b = length < 64 ? in.Next() : static_cast<std::uint8_t>(seed + i * 7);
    *out++ = static_cast<char>(b);
    if (b == kIAC) *out++ = static_cast<char>(kIAC);
  }
  *out++ = static_cast<char>(kIAC);
  *out++ = static_cast<char>(kSE);
  s.wire.resize(static_cast<std::size_t>(out - s.wire.data()));
}

// Builds the script's wire and the door's bytes for it. A raw wire gets only data
// and Enter pieces: everything else is a telnet wire's.
FUZZ_ORACLE Script BuildScript(std::string_view bytes, const WireCodec& codec, bool telnet) {
  Reader in{bytes};
  Script s;
  while (in.More() && s.wire.size() < kMaxScriptWire) {
    const std::uint8_t piece = in.Next() % (telnet ? 5 : 2);
    switch (piece) {
      case 0: AddData(in, codec, s); break;
      case 1: AddEnter(in, telnet, s); break;
      case 2: AddNegotiation(in, s); break;
      case 3: AddCommand(in, s); break;
      default: AddSubnegotiation(in, s); break;
    }
  }
  return s;
}

// A raw line's bytes as the door gets them: the same, but CR LF and a lone LF as
// one CR.
FUZZ_ORACLE std::string RawAsTheDoorGetsIt(std::string_view wire) {
  std::string out;
  bool cr_seen = false;
  for (char c : wire) {
    const auto b = static_cast<std::uint8_t>(c);
    const bool after_cr = cr_seen;
    cr_seen = b == kCR;
    if (after_cr && b == kLF) continue;
    out += static_cast<char>(b == kLF ? kCR : b);
  }
  return out;
}

// Any wire bytes: only the bounds hold, a COMPRESS2 subnegotiation's too (the codec
// takes no compressed stream from a caller, so nothing unpacks).
void CheckAnyWire(std::string_view wire, std::size_t chunk, bool telnet, bool utf8) {
  Collector sink;
  WireCodec codec;
  codec.Start(telnet, utf8, sink);
  Require(sink.answers.size() == (telnet ? kOfferBytes : 0), "the offer is not three negotiations, or comes on a raw line");
  Feed(codec, sink, wire, chunk, utf8);
  Require(!sink.lost, "the telnet state was lost");
  Require(sink.door_size <= wire.size(), "the door got more bytes than the wire held");
  // Every answer needs a negotiation of two bytes at least (an IAC may close a
  // subnegotiation and begin a negotiation at once).
  Require(sink.answers.size() <= kOfferBytes + 3 * (wire.size() / 2), "more answers than the wire could ask for");
  if (!telnet && !utf8) Require(sink.Door() == RawAsTheDoorGetsIt(wire), "a raw line changed the caller's bytes");
  if (!telnet) Require(sink.answers.empty(), "a raw line was answered");
  Require(WellFormedNegotiations(sink.answers), "the codec answered with something other than negotiations");
}

// A script: the door gets exactly what its pieces say.
void CheckScript(std::string_view bytes, std::size_t chunk, bool telnet, bool utf8) {
  Collector sink;
  WireCodec codec;
  codec.Start(telnet, utf8, sink);
  const Script s = BuildScript(bytes, codec, telnet);
  Feed(codec, sink, s.wire, chunk, utf8);
  Require(!sink.lost, "the telnet state was lost");
  Require(sink.Door() == s.door, "the door got other bytes than the pieces carry");
  Require(sink.answers.size() <= (telnet ? kOfferBytes : 0) + 3 * s.negotiations, "more answers than negotiations");
  Require(WellFormedNegotiations(sink.answers), "the codec answered with something other than negotiations");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 0x01) != 0;
  const bool telnet = (data[0] & 0x02) != 0;
  const bool script = (data[0] & 0x04) != 0;
  const std::size_t chunk = static_cast<std::size_t>(data[0] >> 3) + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (script) {
    CheckScript(bytes, chunk, telnet, utf8);
  } else {
    CheckAnyWire(bytes, chunk, telnet, utf8);
  }
  return 0;
}
