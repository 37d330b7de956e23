#include "platform/console/key_decoder.h"

#include <termkey.h>

#include "platform/console/cp437.h"
#include "platform/console/keyboard.h"

namespace platform::console {

namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCtrlBackspace = 127;

// Extended keys the BIOS gives for modified editing and control keys.
constexpr std::uint8_t kScanCtrlAt = 0x03;  // Ctrl-@ / Ctrl-Space: NUL as a key
constexpr std::uint8_t kScanAltBackspace = 0x0E;
constexpr std::uint8_t kScanShiftTab = 0x0F;
constexpr std::uint8_t kScanAltEnter = 0x1C;
constexpr std::uint8_t kScanCtrlTab = 0x94;
constexpr std::uint8_t kScanAltTab = 0xA5;
constexpr std::uint8_t kScanCentre = 0x4C;  // keypad 5
constexpr std::uint8_t kScanCtrlCentre = 0x8F;

// The function keys: F1-F10 plain, shifted, with Ctrl and with Alt; then F11/F12.
constexpr std::uint8_t kScanShiftF1 = 0x54;
constexpr std::uint8_t kScanCtrlF1 = 0x5E;
constexpr std::uint8_t kScanAltF1 = 0x68;
constexpr std::uint8_t kScanShiftF11 = 0x87;
constexpr std::uint8_t kScanCtrlF11 = 0x89;
constexpr std::uint8_t kScanAltF11 = 0x8B;

// The PC scan code Alt gives with a character of the US keyboard: letters (either
// case), digits (Alt-1 78h to Alt-0 81h), and the unshifted punctuation keys.
constexpr std::array<std::uint8_t, 128> MakeAltScanTable() {
  std::array<std::uint8_t, 128> t{};
  constexpr std::uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    t['a' + i] = kLetters[i];
    t['A' + i] = kLetters[i];
  }
  for (int i = 1; i <= 9; ++i) t['0' + i] = static_cast<std::uint8_t>(0x78 + i - 1);
  t['0'] = 0x81;
  t['-'] = 0x82;
  t['='] = 0x83;
  t['['] = 0x1A;
  t[']'] = 0x1B;
  t[';'] = 0x27;
  t['\''] = 0x28;
  t['`'] = 0x29;
  t['\\'] = 0x2B;
  t[','] = 0x33;
  t['.'] = 0x34;
  t['/'] = 0x35;
  return t;
}
constexpr std::array<std::uint8_t, 128> kAltScan = MakeAltScanTable();

// An editing key's scan codes: plain, with Ctrl, with Alt.
struct EditingKey {
  TermKeySym sym;
  std::uint8_t plain, ctrl, alt;
};
constexpr EditingKey kEditingKeys[] = {
    {TERMKEY_SYM_UP, kScanUp, 0x8D, 0x98},       {TERMKEY_SYM_DOWN, kScanDown, 0x91, 0xA0},
    {TERMKEY_SYM_LEFT, kScanLeft, 0x73, 0x9B},   {TERMKEY_SYM_RIGHT, kScanRight, 0x74, 0x9D},
    {TERMKEY_SYM_HOME, kScanHome, 0x77, 0x97},   {TERMKEY_SYM_FIND, kScanHome, 0x77, 0x97},
    {TERMKEY_SYM_END, kScanEnd, 0x75, 0x9F},     {TERMKEY_SYM_SELECT, kScanEnd, 0x75, 0x9F},
    {TERMKEY_SYM_PAGEUP, kScanPgUp, 0x84, 0x99}, {TERMKEY_SYM_PAGEDOWN, kScanPgDn, 0x76, 0xA1},
    {TERMKEY_SYM_INSERT, kScanIns, 0x92, 0xA2},  {TERMKEY_SYM_DELETE, kScanDel, 0x93, 0xA3},
    {TERMKEY_SYM_BEGIN, kScanCentre, kScanCtrlCentre, 0},
};

// Ctrl with a character: the control byte it gives, or -1 for none.
int ControlByte(long cp) {
  if (cp >= 'a' && cp <= 'z') return static_cast<int>(cp - 'a' + 1);
  if (cp >= 'A' && cp <= 'Z') return static_cast<int>(cp - 'A' + 1);
  switch (cp) {
    case '[': return 27;
    case '\\': return 28;
    case ']': return 29;
    case '^': case '6': return 30;
    case '_': return 31;
    default: return -1;
  }
}

// The bytes of one PC key: a character, or 0 and a scan code; length 0 for none.
struct KeyBytes {
  std::uint8_t bytes[2] = {0, 0};
  std::uint8_t length = 0;
};

KeyBytes Plain(std::uint8_t c) { return {{c, 0}, 1}; }
KeyBytes Extended(std::uint8_t scan_code) { return {{0, scan_code}, 2}; }
KeyBytes Twice(std::uint8_t c) { return {{c, c}, 2}; }

// Picks the scan code for the strongest modifier held: Alt, then Ctrl, then Shift.
std::uint8_t ByModifier(bool alt, bool ctrl, bool shift, std::uint8_t a, std::uint8_t c, std::uint8_t s, std::uint8_t plain) {
  return alt ? a : ctrl ? c : shift ? s : plain;
}

// A character key: plain, with Ctrl, or with Alt.
KeyBytes CharacterKey(long cp, bool alt, bool ctrl) {
  if (alt) return cp >= 0 && cp < 128 && kAltScan[cp] ? Extended(kAltScan[cp]) : KeyBytes{};
  if (ctrl) {
    if (cp == ' ' || cp == '@' || cp == '2') return Extended(kScanCtrlAt);
    const int c = ControlByte(cp);
    return c >= 0 ? Plain(static_cast<std::uint8_t>(c)) : KeyBytes{};
  }
  if (cp >= 0 && cp < 128) return Plain(static_cast<std::uint8_t>(cp));
  const int b = Cp437FromUnicode(static_cast<char32_t>(cp));
  return b >= 0 ? Plain(static_cast<std::uint8_t>(b)) : KeyBytes{};
}

// A function key F1-F12.
KeyBytes FunctionKey(int n, bool alt, bool ctrl, bool shift) {
  if (n >= 1 && n <= 10) {
    const int i = n - 1;
    return Extended(static_cast<std::uint8_t>(ByModifier(alt, ctrl, shift, kScanAltF1, kScanCtrlF1, kScanShiftF1, kScanF1) + i));
  }
  if (n == 11 || n == 12) {
    const int i = n - 11;
    return Extended(static_cast<std::uint8_t>(ByModifier(alt, ctrl, shift, kScanAltF11, kScanCtrlF11, kScanShiftF11, kScanF11) + i));
  }
  return {};
}

// A named key: Enter, Backspace, Tab, Esc and the editing keys.
KeyBytes SymbolKey(TermKeySym sym, bool alt, bool ctrl, bool shift) {
  switch (sym) {
    case TERMKEY_SYM_ENTER:
    case TERMKEY_SYM_KPENTER:
      return alt ? Extended(kScanAltEnter) : Plain(ctrl ? kLineFeed : kEnter);
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL:
      return alt ? Extended(kScanAltBackspace) : Plain(ctrl ? kCtrlBackspace : kBackspace);
    case TERMKEY_SYM_TAB:
      if (alt || ctrl || shift) return Extended(ByModifier(alt, ctrl, shift, kScanAltTab, kScanCtrlTab, kScanShiftTab, 0));
      return Plain(kTab);
    case TERMKEY_SYM_ESCAPE:
      // Esc typed twice quickly arrives as Esc Esc: two Escapes, not Alt-Esc.
      return alt ? Twice(kEscape) : Plain(kEscape);
    case TERMKEY_SYM_SPACE:
      return Plain(' ');
    default:
      break;
  }
  for (const EditingKey& k : kEditingKeys) {
    if (k.sym != sym) continue;
    const std::uint8_t scan = alt ? k.alt : ctrl ? k.ctrl : k.plain;
    return scan ? Extended(scan) : KeyBytes{};
  }
  return {};
}

// One decoded key into its PC key bytes; keys the PC has no code for give none.
KeyBytes PcKeyFor(const TermKeyKey& key) {
  const bool alt = key.modifiers & TERMKEY_KEYMOD_ALT;
  const bool ctrl = key.modifiers & TERMKEY_KEYMOD_CTRL;
  const bool shift = key.modifiers & TERMKEY_KEYMOD_SHIFT;
  switch (key.type) {
    case TERMKEY_TYPE_UNICODE:
      return CharacterKey(key.code.codepoint, alt, ctrl);
    case TERMKEY_TYPE_FUNCTION:
      return FunctionKey(key.code.number, alt, ctrl, shift);
    case TERMKEY_TYPE_KEYSYM:
      return SymbolKey(key.code.sym, alt, ctrl, shift);
    default:
      return {};  // mouse, reports and unknown sequences
  }
}

}  // namespace

KeyDecoder::KeyDecoder(const char* term) {
  const int flags = TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOTERMIOS;
  tk_ = termkey_new_abstract(term ? term : "", flags);
  if (!tk_) tk_ = termkey_new_abstract("xterm", flags);
  if (tk_) {
    termkey_set_canonflags(tk_, TERMKEY_CANON_DELBS);
    termkey_set_waittime(tk_, static_cast<int>(kLoneEscapeMs));
  }
}

KeyDecoder::~KeyDecoder() {
  if (tk_) termkey_destroy(tk_);
}

void KeyDecoder::Feed(const std::uint8_t* bytes, std::size_t count, std::uint64_t now_ms) {
  if (!tk_) return;
  Tick(now_ms);
  while (count > 0) {
    std::size_t taken = termkey_push_bytes(tk_, reinterpret_cast<const char*>(bytes), count);
    waiting_ = false;  // fresh bytes restart the wait for the rest of a sequence
    Drain(now_ms);
    if (taken == 0) {
      // The library's buffer holds nothing but an unfinished prefix: let it go.
      Force(now_ms);
      taken = termkey_push_bytes(tk_, reinterpret_cast<const char*>(bytes), count);
      if (taken == 0) return;
    }
    bytes += taken;
    count -= taken;
  }
}

// Decodes every key the buffered bytes finish; notes an unfinished sequence.
void KeyDecoder::Drain(std::uint64_t now_ms) {
  TermKeyKey key;
  for (;;) {
    TermKeyResult r = termkey_getkey(tk_, &key);
    if (r == TERMKEY_RES_KEY) {
      KeyBytes k = PcKeyFor(key);
      Deliver(k.bytes, k.length);
      continue;
    }
    if (r == TERMKEY_RES_AGAIN) {
      if (!waiting_) waiting_since_ = now_ms;
      waiting_ = true;
    } else {
      waiting_ = false;
    }
    return;
  }
}

// Takes an unfinished sequence as what it is so far (a lone Esc as Esc).
void KeyDecoder::Force(std::uint64_t now_ms) {
  waiting_ = false;
  TermKeyKey key;
  if (termkey_getkey_force(tk_, &key) == TERMKEY_RES_KEY) {
    KeyBytes k = PcKeyFor(key);
    Deliver(k.bytes, k.length);
  }
  Drain(now_ms);
}

void KeyDecoder::Tick(std::uint64_t now_ms) {
  if (tk_ && waiting_ && now_ms - waiting_since_ >= kLoneEscapeMs) Force(now_ms);
}

int KeyDecoder::MsUntilForced(std::uint64_t now_ms) const {
  if (!waiting_) return -1;
  const std::uint64_t waited = now_ms - waiting_since_;
  return waited >= kLoneEscapeMs ? 0 : static_cast<int>(kLoneEscapeMs - waited);
}

std::uint8_t KeyDecoder::TakeKey() {
  if (count_ == 0) return 0;
  std::uint8_t b = queue_[head_];
  head_ = (head_ + 1) % kQueueBytes;
  --count_;
  return b;
}

void KeyDecoder::Deliver(const std::uint8_t* bytes, std::size_t length) {
  if (Room() < length) return;
  for (std::size_t i = 0; i < length; ++i) {
    queue_[(head_ + count_) % kQueueBytes] = bytes[i];
    ++count_;
  }
}

}  // namespace platform::console
