// What the telnet targets check the door's bytes and the driver's answers against:
// the telnet reading of the caller's bytes (commands, negotiations and
// subnegotiations gone, an over-long subnegotiation as wholly as a short one, IAC
// IAC as one FFh), the caller's Enter as one CR, UTF-8 turned into CP437 when the
// port says so, and answers that are well-formed negotiations.
//
// Input of both targets: byte 0 flags (bit 0: the caller speaks UTF-8; bits 1-7:
// the chunk length less one), then the caller's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/cp437_utf8.h"
#include "fuzz/fuzz_machine.h"
#include "platform/fossil/wire_codec.h"

namespace telnet_oracle {

constexpr std::uint8_t kIAC = 0xFF;
constexpr std::uint8_t kSE = 0xF0;
constexpr std::uint8_t kSB = 0xFA;
constexpr std::uint8_t kWILL = 0xFB;
constexpr std::uint8_t kDONT = 0xFE;
constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;
constexpr std::uint8_t kNUL = 0x00;
constexpr std::size_t kOfferBytes = 9;               // WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO NAWS

// Collects what the codec hands on. The door's bytes go into room grown by doubling
// and are cut to size by Door(): the codec hands them on one at a time, and a
// string's push_back is instrumented code of its own that would cost more than the
// codec.
struct Collector : platform::fossil::WireSink {
  std::string door;
  std::size_t door_size = 0;
  std::string answers;
  bool lost = false;

  FUZZ_ORACLE void ToDoor(std::uint8_t byte) override {
    if (door_size == door.size()) door.resize(2 * door.size() + 256);
    door.data()[door_size++] = static_cast<char>(byte);
  }
  FUZZ_ORACLE std::string_view Door() const { return std::string_view(door).substr(0, door_size); }
  FUZZ_ORACLE void ToWire(const std::uint8_t* data, std::size_t n) override {
    answers.append(reinterpret_cast<const char*>(data), n);
  }
  void TelnetLost() override { lost = true; }
};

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
FUZZ_ORACLE inline std::string AsTheDoorGetsIt(std::string_view data, bool utf8) {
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

// The driver's answers are IAC, a negotiation command and an option, again and again.
FUZZ_ORACLE inline bool WellFormedNegotiations(std::string_view answers) {
  if (answers.size() % 3 != 0) return false;
  for (std::size_t i = 0; i < answers.size(); i += 3) {
    const auto cmd = static_cast<std::uint8_t>(answers[i + 1]);
    if (static_cast<std::uint8_t>(answers[i]) != kIAC || cmd < kWILL || cmd > kDONT) return false;
  }
  return true;
}

// An input as the targets read it: the flags byte, then the caller's bytes.
struct CallerInput {
  bool utf8 = false;
  std::size_t chunk = 1;
  std::string_view bytes;
};

// Reads the flags byte; false for an empty input.
FUZZ_ORACLE inline bool ReadInput(const std::uint8_t* data, std::size_t size, CallerInput& input) {
  if (size == 0) return false;
  input.utf8 = (data[0] & 0x01) != 0;
  input.chunk = static_cast<std::size_t>(data[0] >> 1) + 1;
  input.bytes = std::string_view(reinterpret_cast<const char*>(data + 1), size - 1);
  return true;
}

}  // namespace telnet_oracle
