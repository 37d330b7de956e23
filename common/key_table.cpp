#include "common/key_table.h"

#include <array>
#include <cstring>

namespace common {

namespace {

// The keys terminals send as sequences, before modifiers.
enum class Named : std::uint8_t {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kCentre,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kShiftTab, kKeypadEnter,
  kCharacter,  // a keypad character: the entry's own byte, whatever the modifiers
};

constexpr PcKey Ext(std::uint8_t scan) { return {0, scan}; }
constexpr PcKey Chr(std::uint8_t c) { return {c, 0}; }
constexpr PcKey kNoKey{};

// A named key's PC key plain and with each modifier; the strongest held wins (Alt,
// then Ctrl, then Shift). The PC gives the grey keys the same code with Shift.
struct Codes {
  PcKey plain, shift, ctrl, alt;
};

constexpr Codes FunctionKey(int i) {
  return {Ext(static_cast<std::uint8_t>(kScanF1 + i)), Ext(static_cast<std::uint8_t>(kScanShiftF1 + i)),
          Ext(static_cast<std::uint8_t>(kScanCtrlF1 + i)), Ext(static_cast<std::uint8_t>(kScanAltF1 + i))};
}
constexpr Codes HighFunctionKey(int i) {
  return {Ext(static_cast<std::uint8_t>(kScanF11 + i)), Ext(static_cast<std::uint8_t>(kScanShiftF11 + i)),
          Ext(static_cast<std::uint8_t>(kScanCtrlF11 + i)), Ext(static_cast<std::uint8_t>(kScanAltF11 + i))};
}

// Indexed by Named.
constexpr Codes kCodes[] = {
    {Ext(kScanUp), Ext(kScanUp), Ext(kScanCtrlUp), Ext(kScanAltUp)},
    {Ext(kScanDown), Ext(kScanDown), Ext(kScanCtrlDown), Ext(kScanAltDown)},
    {Ext(kScanLeft), Ext(kScanLeft), Ext(kScanCtrlLeft), Ext(kScanAltLeft)},
    {Ext(kScanRight), Ext(kScanRight), Ext(kScanCtrlRight), Ext(kScanAltRight)},
    {Ext(kScanHome), Ext(kScanHome), Ext(kScanCtrlHome), Ext(kScanAltHome)},
    {Ext(kScanEnd), Ext(kScanEnd), Ext(kScanCtrlEnd), Ext(kScanAltEnd)},
    {Ext(kScanPgUp), Ext(kScanPgUp), Ext(kScanCtrlPgUp), Ext(kScanAltPgUp)},
    {Ext(kScanPgDn), Ext(kScanPgDn), Ext(kScanCtrlPgDn), Ext(kScanAltPgDn)},
    {Ext(kScanIns), Ext(kScanIns), Ext(kScanCtrlIns), Ext(kScanAltIns)},
    {Ext(kScanDel), Ext(kScanDel), Ext(kScanCtrlDel), Ext(kScanAltDel)},
    {Ext(kScanCentre), Ext(kScanCentre), Ext(kScanCtrlCentre), kNoKey},
    FunctionKey(0), FunctionKey(1), FunctionKey(2), FunctionKey(3), FunctionKey(4),
    FunctionKey(5), FunctionKey(6), FunctionKey(7), FunctionKey(8), FunctionKey(9),
    HighFunctionKey(0), HighFunctionKey(1),
    {Ext(kScanShiftTab), Ext(kScanShiftTab), Ext(kScanCtrlTab), Ext(kScanAltTab)},
    {Chr(kKeyEnter), Chr(kKeyEnter), Chr(kKeyCtrlEnter), Ext(kScanAltKeypadEnter)},
};

// Modifier bits as xterm's parameter carries them (the parameter less one).
constexpr std::uint8_t kShift = 1;
constexpr std::uint8_t kAlt = 2;
constexpr std::uint8_t kCtrl = 4;

// One sequence a terminal sends for a key, in its unmodified form.
struct Sequence {
  const char* bytes;
  Named key;
  std::uint8_t modifiers = 0;  // held by the sequence itself (the VT220's F13-F20)
  std::uint8_t character = 0;  // for Named::kCharacter
};

constexpr Sequence kSequences[] = {
    // Cursor keys, normal mode (CSI) and application mode (SS3).
    {"\x1b[A", Named::kUp}, {"\x1b[B", Named::kDown}, {"\x1b[C", Named::kRight}, {"\x1b[D", Named::kLeft},
    {"\x1bOA", Named::kUp}, {"\x1bOB", Named::kDown}, {"\x1bOC", Named::kRight}, {"\x1bOD", Named::kLeft},
    // Home, End and the keypad's centre as xterm sends them in both modes; the
    // centre as the Linux console and PuTTY send it.
    {"\x1b[H", Named::kHome}, {"\x1b[F", Named::kEnd}, {"\x1bOH", Named::kHome}, {"\x1bOF", Named::kEnd},
    {"\x1b[E", Named::kCentre}, {"\x1bOE", Named::kCentre}, {"\x1b[G", Named::kCentre},
    // The editing keys as the VT220 numbers them (xterm, PuTTY, the Linux console);
    // 7 and 8 are Home and End in rxvt.
    {"\x1b[1~", Named::kHome}, {"\x1b[2~", Named::kIns}, {"\x1b[3~", Named::kDel}, {"\x1b[4~", Named::kEnd},
    {"\x1b[5~", Named::kPgUp}, {"\x1b[6~", Named::kPgDn}, {"\x1b[7~", Named::kHome}, {"\x1b[8~", Named::kEnd},
    // ANSI-BBS terminals (SyncTERM and its kind): End, Insert and the page keys.
    {"\x1b[K", Named::kEnd}, {"\x1b[@", Named::kIns}, {"\x1b[V", Named::kPgUp}, {"\x1b[U", Named::kPgDn},
    // F1-F4: SS3 (xterm, PuTTY's VT100+ mode, SyncTERM), CSI letters (xterm's
    // modified forms), VT220 numbers (PuTTY's default, rxvt).
    {"\x1bOP", Named::kF1}, {"\x1bOQ", Named::kF2}, {"\x1bOR", Named::kF3}, {"\x1bOS", Named::kF4},
    {"\x1b[P", Named::kF1}, {"\x1b[Q", Named::kF2}, {"\x1b[R", Named::kF3}, {"\x1b[S", Named::kF4},
    {"\x1b[11~", Named::kF1}, {"\x1b[12~", Named::kF2}, {"\x1b[13~", Named::kF3}, {"\x1b[14~", Named::kF4},
    // The Linux console's F1-F5 (and PuTTY's Linux mode).
    {"\x1b[[A", Named::kF1}, {"\x1b[[B", Named::kF2}, {"\x1b[[C", Named::kF3}, {"\x1b[[D", Named::kF4},
    {"\x1b[[E", Named::kF5},
    // F5-F12 as the VT220 numbers them; SyncTERM's F5.
    {"\x1b[15~", Named::kF5}, {"\x1b[17~", Named::kF6}, {"\x1b[18~", Named::kF7}, {"\x1b[19~", Named::kF8},
    {"\x1b[20~", Named::kF9}, {"\x1b[21~", Named::kF10}, {"\x1b[23~", Named::kF11}, {"\x1b[24~", Named::kF12},
    {"\x1bOt", Named::kF5},
    // The VT220's F13-F20: Shift with F3-F10 on the Linux console and in PuTTY.
    {"\x1b[25~", Named::kF3, kShift}, {"\x1b[26~", Named::kF4, kShift}, {"\x1b[28~", Named::kF5, kShift},
    {"\x1b[29~", Named::kF6, kShift}, {"\x1b[31~", Named::kF7, kShift}, {"\x1b[32~", Named::kF8, kShift},
    {"\x1b[33~", Named::kF9, kShift}, {"\x1b[34~", Named::kF10, kShift},
    {"\x1b[Z", Named::kShiftTab},
    // The keypad in application mode: Enter, and the characters it types (its 4 is
    // left out: SyncTERM sends the same sequence for F5, and the door never puts a
    // terminal in application keypad mode).
    {"\x1bOM", Named::kKeypadEnter},
    {"\x1bOj", Named::kCharacter, 0, '*'}, {"\x1bOk", Named::kCharacter, 0, '+'},
    {"\x1bOl", Named::kCharacter, 0, ','}, {"\x1bOm", Named::kCharacter, 0, '-'},
    {"\x1bOn", Named::kCharacter, 0, '.'}, {"\x1bOo", Named::kCharacter, 0, '/'},
    {"\x1bOX", Named::kCharacter, 0, '='}, {"\x1bOp", Named::kCharacter, 0, '0'},
    {"\x1bOq", Named::kCharacter, 0, '1'}, {"\x1bOr", Named::kCharacter, 0, '2'},
    {"\x1bOs", Named::kCharacter, 0, '3'}, {"\x1bOu", Named::kCharacter, 0, '5'},
    {"\x1bOv", Named::kCharacter, 0, '6'}, {"\x1bOw", Named::kCharacter, 0, '7'},
    {"\x1bOx", Named::kCharacter, 0, '8'}, {"\x1bOy", Named::kCharacter, 0, '9'},
};

// The PC scan code Alt gives with a character of the US keyboard: letters (either
// case), digits, the unshifted punctuation keys, and Enter, Tab and Backspace.
constexpr std::array<std::uint8_t, 128> MakeAltScanTable() {
  std::array<std::uint8_t, 128> t{};
  constexpr std::uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    t['a' + i] = kLetters[i];
    t['A' + i] = kLetters[i];
  }
  for (int i = 1; i <= 9; ++i) t['0' + i] = static_cast<std::uint8_t>(kScanAlt1 + i - 1);
  t['0'] = kScanAlt0;
  t['-'] = kScanAltMinus;
  t['='] = kScanAltEquals;
  t['['] = 0x1A;
  t[']'] = 0x1B;
  t[';'] = 0x27;
  t['\''] = 0x28;
  t['`'] = 0x29;
  t['\\'] = 0x2B;
  t[','] = 0x33;
  t['.'] = 0x34;
  t['/'] = 0x35;
  t[kKeyEnter] = kScanAltEnter;
  t[kKeyTab] = kScanAltTab;
  t[kKeyBackspace] = kScanAltBackspace;
  t[kKeyDelete] = kScanAltBackspace;
  return t;
}
constexpr std::array<std::uint8_t, 128> kAltScan = MakeAltScanTable();

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kCsi = '[';
constexpr std::uint8_t kSs3 = 'O';
constexpr std::uint8_t kVt220Final = '~';
constexpr std::uint8_t kPositionReportFinal = 'R';
// No key's number has more digits than this; longer ones are no key.
constexpr std::size_t kMostNumberDigits = 3;
constexpr int kMostModifier = 16;  // xterm's parameters run from 1 to 16 (Meta included)
constexpr std::size_t kMostBaseBytes = 8;

// A sequence split into its parts: introducer, up to two numbers, final.
struct Parts {
  std::uint8_t introducer = 0;
  int numbers[2] = {0, 0};
  std::size_t count = 0;        // numbers given
  const std::uint8_t* first = nullptr;  // the first number's digits
  std::size_t first_length = 0;
  std::uint8_t final = 0;
};

// Reads the parameters "n" or "n;m" (digits only); false for any other form.
bool ReadNumbers(const std::uint8_t* p, std::size_t length, Parts& parts) {
  std::size_t digits = 0;
  for (std::size_t i = 0; i <= length; ++i) {
    if (i < length && p[i] >= '0' && p[i] <= '9') {
      if (parts.count == 2 || ++digits > kMostNumberDigits) return false;  // a third number, or too long
      parts.numbers[parts.count] = parts.numbers[parts.count] * 10 + (p[i] - '0');
      continue;
    }
    if (i < length && p[i] != ';') return false;
    if (digits == 0 || parts.count == 2) return false;
    if (parts.count == 0) {
      parts.first = p + i - digits;
      parts.first_length = digits;
    }
    ++parts.count;
    digits = 0;
  }
  return true;
}

// The table's entry for an unmodified sequence, or null.
const Sequence* Find(const std::uint8_t* bytes, std::size_t length) {
  for (const Sequence& s : kSequences) {
    if (std::strlen(s.bytes) == length && std::memcmp(s.bytes, bytes, length) == 0) return &s;
  }
  return nullptr;
}

// The PC key of an entry with the modifier bits held.
PcKey Apply(const Sequence& s, std::uint8_t modifiers) {
  if (s.key == Named::kCharacter) return Chr(s.character);
  modifiers |= s.modifiers;
  const Codes& c = kCodes[static_cast<std::size_t>(s.key)];
  if (modifiers & kAlt) return c.alt;
  if (modifiers & kCtrl) return c.ctrl;
  if (modifiers & kShift) return c.shift;
  return c.plain;
}

// The unmodified form of a sequence with parameters and the modifier it carries:
// CSI n;m ~ is CSI n ~; CSI 1;m X is CSI X; SS3 m X and SS3 1;m X are SS3 X.
bool BaseForm(const Parts& parts, std::uint8_t* base, std::size_t& length, int& modifier) {
  length = 0;
  base[length++] = kEscape;
  base[length++] = parts.introducer;
  modifier = parts.count == 2 ? parts.numbers[1] : 1;
  if (parts.final == kVt220Final) {
    if (parts.introducer != kCsi) return false;
    std::memcpy(base + length, parts.first, parts.first_length);
    length += parts.first_length;
  } else if (parts.introducer == kCsi) {
    // CSI row;column R answers a cursor position request: it is no key.
    if (parts.count != 2 || parts.numbers[0] != 1 || parts.final == kPositionReportFinal) return false;
  } else if (parts.count == 2) {  // SS3 1;m X
    if (parts.numbers[0] != 1) return false;
  } else {  // SS3 m X
    modifier = parts.numbers[0];
  }
  base[length++] = parts.final;
  return modifier >= 1 && modifier <= kMostModifier;
}

}  // namespace

PcKey KeyForSequence(const std::uint8_t* bytes, std::size_t length) {
  if (length < 3 || bytes[0] != kEscape) return kNoKey;
  if (const Sequence* s = Find(bytes, length)) return Apply(*s, 0);
  Parts parts;
  parts.introducer = bytes[1];
  parts.final = bytes[length - 1];
  if ((parts.introducer != kCsi && parts.introducer != kSs3) || length < 4) return kNoKey;
  if (!ReadNumbers(bytes + 2, length - 3, parts)) return kNoKey;
  std::uint8_t base[kMostBaseBytes];
  std::size_t base_length = 0;
  int modifier = 1;
  if (!BaseForm(parts, base, base_length, modifier)) return kNoKey;
  const Sequence* s = Find(base, base_length);
  return s ? Apply(*s, static_cast<std::uint8_t>(modifier - 1)) : kNoKey;
}

PcKey AltKeyFor(std::uint8_t character) {
  return character < kAltScan.size() && kAltScan[character] ? Ext(kAltScan[character]) : kNoKey;
}

PcKey KeyForByte(std::uint8_t byte, bool delete_is_backspace) {
  if (byte == 0) return Ext(kScanCtrlAt);
  if (byte == kKeyDelete && delete_is_backspace) return Chr(kKeyBackspace);
  return Chr(byte);
}

}  // namespace common
