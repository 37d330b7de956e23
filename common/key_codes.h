// The PC keys as the BIOS delivers them, defined once for every side: the character
// keys the door acts on, and the scan codes of the extended keys, which arrive as 0
// and then the scan code.
#pragma once

#include <cstdint>

namespace common {

// One PC key: a character byte, or (character 0) an extended key's scan code; both
// 0 is no key at all.
struct PcKey {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  bool IsKey() const { return character != 0 || scan != 0; }
};

// The first byte of an extended key; its scan code follows.
constexpr std::uint8_t kExtendedKey = 0x00;

// Character keys.
constexpr std::uint8_t kKeyBackspace = 0x08;
constexpr std::uint8_t kKeyTab = 0x09;
constexpr std::uint8_t kKeyCtrlEnter = 0x0A;  // Ctrl-Enter gives a line feed
constexpr std::uint8_t kKeyEnter = 0x0D;
constexpr std::uint8_t kKeyEscape = 0x1B;
constexpr std::uint8_t kKeyDelete = 0x7F;  // what most terminals send for Backspace

// Scan codes of the extended keys.
constexpr std::uint8_t kScanCtrlAt = 0x03;  // Ctrl-@ / Ctrl-Space: NUL as a key
constexpr std::uint8_t kScanAltBackspace = 0x0E;
constexpr std::uint8_t kScanShiftTab = 0x0F;
constexpr std::uint8_t kScanAltEnter = 0x1C;
constexpr std::uint8_t kScanAltH = 0x23;
constexpr std::uint8_t kScanAltC = 0x2E;
constexpr std::uint8_t kScanF1 = 0x3B;
constexpr std::uint8_t kScanF10 = 0x44;
constexpr std::uint8_t kScanHome = 0x47;
constexpr std::uint8_t kScanUp = 0x48;
constexpr std::uint8_t kScanPgUp = 0x49;
constexpr std::uint8_t kScanLeft = 0x4B;
constexpr std::uint8_t kScanCentre = 0x4C;  // keypad 5
constexpr std::uint8_t kScanRight = 0x4D;
constexpr std::uint8_t kScanEnd = 0x4F;
constexpr std::uint8_t kScanDown = 0x50;
constexpr std::uint8_t kScanPgDn = 0x51;
constexpr std::uint8_t kScanIns = 0x52;
constexpr std::uint8_t kScanDel = 0x53;
constexpr std::uint8_t kScanShiftF1 = 0x54;
constexpr std::uint8_t kScanCtrlF1 = 0x5E;
constexpr std::uint8_t kScanAltF1 = 0x68;
constexpr std::uint8_t kScanCtrlLeft = 0x73;
constexpr std::uint8_t kScanCtrlRight = 0x74;
constexpr std::uint8_t kScanCtrlEnd = 0x75;
constexpr std::uint8_t kScanCtrlPgDn = 0x76;
constexpr std::uint8_t kScanCtrlHome = 0x77;
constexpr std::uint8_t kScanAlt1 = 0x78;  // Alt-1 to Alt-9 follow in order
constexpr std::uint8_t kScanAlt0 = 0x81;
constexpr std::uint8_t kScanAltMinus = 0x82;
constexpr std::uint8_t kScanAltEquals = 0x83;
constexpr std::uint8_t kScanCtrlPgUp = 0x84;
constexpr std::uint8_t kScanF11 = 0x85;
constexpr std::uint8_t kScanF12 = 0x86;
constexpr std::uint8_t kScanShiftF11 = 0x87;
constexpr std::uint8_t kScanCtrlF11 = 0x89;
constexpr std::uint8_t kScanAltF11 = 0x8B;
constexpr std::uint8_t kScanCtrlUp = 0x8D;
constexpr std::uint8_t kScanCtrlCentre = 0x8F;
constexpr std::uint8_t kScanCtrlDown = 0x91;
constexpr std::uint8_t kScanCtrlIns = 0x92;
constexpr std::uint8_t kScanCtrlDel = 0x93;
constexpr std::uint8_t kScanCtrlTab = 0x94;
constexpr std::uint8_t kScanAltHome = 0x97;
constexpr std::uint8_t kScanAltUp = 0x98;
constexpr std::uint8_t kScanAltPgUp = 0x99;
constexpr std::uint8_t kScanAltLeft = 0x9B;
constexpr std::uint8_t kScanAltRight = 0x9D;
constexpr std::uint8_t kScanAltEnd = 0x9F;
constexpr std::uint8_t kScanAltDown = 0xA0;
constexpr std::uint8_t kScanAltPgDn = 0xA1;
constexpr std::uint8_t kScanAltIns = 0xA2;
constexpr std::uint8_t kScanAltDel = 0xA3;
constexpr std::uint8_t kScanAltTab = 0xA5;
constexpr std::uint8_t kScanAltKeypadEnter = 0xA6;

// Whether the PC keyboard delivers this scan code as an extended key: the Alt
// letters, digits and punctuation, the function keys in their four forms, the
// cursor and editing keys plain and with Ctrl and Alt, and the few others.
constexpr bool IsPcScanCode(std::uint8_t scan) {
  constexpr struct {
    std::uint8_t first, last;
  } kRanges[] = {{0x01, 0x01}, {0x03, 0x03}, {0x0E, 0x1C}, {0x1E, 0x29}, {0x2B, 0x35}, {0x37, 0x37},
                 {0x3B, 0x44}, {0x47, 0x99}, {0x9B, 0x9B}, {0x9D, 0x9D}, {0x9F, 0xA6}};
  for (const auto& r : kRanges) {
    if (scan >= r.first && scan <= r.last) return true;
  }
  return false;
}

}  // namespace common
