// The line rules of DOOR.SYS, DORINFOn.DEF and DOOR32.SYS.
#include "door/session/drop_file_rules.h"

#include <string_view>

namespace door {

namespace {

using common::Text;

constexpr std::size_t kComPrefixLength = 3;  // "COM"
constexpr std::size_t kDorinfoPortIndex = 3;  // the fourth character
constexpr std::int32_t kMinutesCap = 999;
constexpr std::uint8_t kGraphicsAscii = 1;
constexpr std::uint8_t kGraphicsAnsi = 3;
constexpr std::uint8_t kGraphicsRip = 5;
constexpr std::int32_t kDoor32Local = 0;
constexpr std::int32_t kDoor32Serial = 1;
constexpr std::int32_t kDoor32Telnet = 2;
constexpr std::int32_t kDoor32Ascii = 0;
constexpr std::int32_t kDoor32Rip = 3;

// Whether t is one or more digits, optionally followed by a single ":".
bool IsPortDigits(const Text& t) {
  std::size_t digits = 0;
  while (digits < t.Length() && common::IsDigit(t[digits])) ++digits;
  if (digits == 0) return false;
  return digits == t.Length() || (digits + 1 == t.Length() && t[digits] == ':');
}

// The number the digits of a port text give (any trailing ":" left out).
std::uint16_t PortDigitsValue(const Text& t) {
  Text digits = t;
  if (digits.Last() == ':') digits.RemoveLast();
  return static_cast<std::uint16_t>(common::TextToInt(digits));
}

// One leading blank and all trailing blanks removed, as DORINFO's numbers are read.
Text StripNumberLine(const Text& line) {
  Text t = line;
  if (t[0] == ' ') t.Delete(0, 1);
  return common::TrimRight(t);
}

}  // namespace

// All the digits after "COM" give the port; any other line keeps the old rule: the
// first three characters and then the second of the rest removed.
std::uint16_t DoorSysComNumber(const Text& line) {
  Text rest = line.Copy(kComPrefixLength, Text::kMaxLength);
  if (IsPortDigits(rest)) return PortDigitsValue(rest);
  rest.Delete(1, 1);
  return static_cast<std::uint16_t>(common::TextToInt(rest));
}

// Minutes left on 32 bits, capped at 999, then cut to 16 bits.
std::int16_t DoorSysMinutes(const Text& line) {
  std::int32_t minutes = common::TextToInt(line);
  if (minutes > kMinutesCap) minutes = kMinutesCap;
  return static_cast<std::int16_t>(minutes);
}

// The number rule's own test, on the line as it stands.
bool DoorSysMinutesValid(const Text& line) { return common::IsNumberText(line.View()); }

// The graphics line compared exactly: case and blanks count.
std::uint8_t DoorSysGraphics(const Text& line) {
  if (line == "GR") return kGraphicsAnsi;
  if (line == "RIP") return kGraphicsRip;
  return kGraphicsAscii;
}

// All the digits after "COM" give the port; otherwise only the fourth character
// counts (a digit, else 0); a line too short to have one is a local port.
std::uint16_t DorinfoComNumber(const Text& line) {
  if (line.Length() <= kDorinfoPortIndex) return 0;
  Text rest = line.Copy(kComPrefixLength, Text::kMaxLength);
  if (IsPortDigits(rest)) return PortDigitsValue(rest);
  std::uint8_t c = line[kDorinfoPortIndex];
  return common::IsDigit(c) ? static_cast<std::uint16_t>(c - '0') : 0;
}

// The rate is what stands before "BAUD" less the character just in front of it; a
// line without "BAUD" that is a number by itself is the rate.
DorinfoRate DorinfoRateOf(const Text& line) {
  Text upper = common::UpperText(line);
  std::size_t baud = upper.Find("BAUD");  // 0-based
  Text rate;
  if (baud == std::string_view::npos) {
    Text bare = common::Trim(upper);
    if (common::IsNumberText(bare.View())) rate = bare;
  } else if (baud >= 2) {
    rate = upper.Copy(0, baud - 1);
  }
  if (rate[0] == ' ') rate.Delete(0, 1);
  DorinfoRate result;
  result.baud_rate = static_cast<std::uint16_t>(common::TextToInt(rate));
  result.local = rate == "LOCA" || rate == "LOCAL" || result.baud_rate == 0;
  return result;
}

// The graphics number mapped to the session's modes; other values are kept.
std::uint8_t DorinfoGraphics(const Text& line) {
  std::uint8_t mode = static_cast<std::uint8_t>(common::TextToInt(StripNumberLine(line)));
  switch (mode) {
    case 0: return kGraphicsAscii;
    case 1: return kGraphicsAnsi;
    case 2: return kGraphicsRip;
    default: return mode;
  }
}

// Minutes left: the low 16 bits of the number, read as signed.
std::int16_t DorinfoMinutes(const Text& line) {
  return static_cast<std::int16_t>(common::TextToInt(StripNumberLine(line)));
}

// The number rule's own test after the stripping of DorinfoMinutes.
bool DorinfoMinutesValid(const Text& line) { return common::IsNumberText(StripNumberLine(line).View()); }
// The comm type's number; a line that is not 0, 1 or 2 (or not a number) is unknown.
Door32Comm Door32CommOf(const Text& line) {
  if (!common::IsNumberText(line.View())) return Door32Comm::kUnknown;
  switch (common::TextToInt(line)) {
    case kDoor32Local: return Door32Comm::kLocal;
    case kDoor32Serial: return Door32Comm::kSerial;
    case kDoor32Telnet: return Door32Comm::kTelnet;
    default: return Door32Comm::kUnknown;
  }
}

// The handle's number, or -1 for a line that names no descriptor.
std::int32_t Door32Handle(const Text& line) {
  if (!common::IsNumberText(line.View())) return -1;
  std::int32_t handle = common::TextToInt(line);
  return handle < 0 ? -1 : handle;
}

// Whether the minutes line is a number at all.
bool Door32MinutesGiven(const Text& line) { return common::IsNumberText(line.View()); }

// The emulation number mapped to the session's modes.
std::uint8_t Door32Graphics(const Text& line) {
  std::int32_t emulation = common::TextToInt(line);
  if (emulation <= kDoor32Ascii) return kGraphicsAscii;
  if (emulation == kDoor32Rip) return kGraphicsRip;
  return kGraphicsAnsi;
}

// The node line's low 8 bits, as /N takes its number.
std::uint8_t Door32Node(const Text& line) { return static_cast<std::uint8_t>(common::TextToInt(line)); }

}  // namespace door
