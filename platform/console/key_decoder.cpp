#include "platform/console/key_decoder.h"

#include <termkey.h>

#include <algorithm>
#include <cstring>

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

// The grammar of a control sequence (ESC [ parameters intermediates final) and of
// UTF-8, as far as the guard needs it.
constexpr std::uint8_t kCsiIntroducer = '[';
constexpr std::uint8_t kFirstIntermediate = 0x20;
constexpr std::uint8_t kLastParameter = 0x3F;
constexpr std::uint8_t kFirstFinal = 0x40;
constexpr std::uint8_t kLastFinal = 0x7E;
constexpr std::uint8_t kFirstContinuation = 0x80;
constexpr std::uint8_t kLastContinuation = 0xBF;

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

// Function keys beyond F12 are modified F1-F12 in the terminal descriptions that
// have them (xterm's): each further dozen is Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
constexpr int kFunctionKeysPerModifier = 12;

// A function key F1-F12, with its modifiers.
KeyBytes FunctionKey(int n, bool alt, bool ctrl, bool shift) {
  if (n > kFunctionKeysPerModifier) {
    const int dozen = (n - 1) / kFunctionKeysPerModifier;
    n = (n - 1) % kFunctionKeysPerModifier + 1;
    shift = shift || dozen == 1 || dozen == 3 || dozen == 5;
    ctrl = ctrl || dozen == 2 || dozen == 3;
    alt = alt || dozen == 4 || dozen == 5;
  }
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

// An enumeration field of a decoded key as a plain number: the library can leave
// one unset on malformed input, and a stray value must not be read as the enum.
int RawField(const void* field) {
  int value;
  std::memcpy(&value, field, sizeof value);
  return value;
}

// One decoded key into its PC key bytes; keys the PC has no code for give none.
KeyBytes PcKeyFor(const TermKeyKey& key) {
  const bool alt = key.modifiers & TERMKEY_KEYMOD_ALT;
  const bool ctrl = key.modifiers & TERMKEY_KEYMOD_CTRL;
  const bool shift = key.modifiers & TERMKEY_KEYMOD_SHIFT;
  switch (RawField(&key.type)) {
    case TERMKEY_TYPE_UNICODE:
      return CharacterKey(key.code.codepoint, alt, ctrl);
    case TERMKEY_TYPE_FUNCTION:
      return FunctionKey(key.code.number, alt, ctrl, shift);
    case TERMKEY_TYPE_KEYSYM: {
      const int sym = RawField(&key.code.sym);
      if (sym <= TERMKEY_SYM_NONE || sym >= TERMKEY_N_SYMS) return {};
      return SymbolKey(static_cast<TermKeySym>(sym), alt, ctrl, shift);
    }
    default:
      return {};  // mouse, reports and unknown sequences
  }
}

// The decoding library for a terminal, reading UTF-8, keypad keys as ordinary keys
// and DEL as Backspace; the standard sequences alone when term is unknown.
TermKey* NewTermKey(const char* term) {
  const int flags = TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOTERMIOS;
  TermKey* tk = termkey_new_abstract(term, flags);
  if (!tk) tk = termkey_new_abstract("xterm", flags);
  if (tk) termkey_set_canonflags(tk, TERMKEY_CANON_DELBS);
  return tk;
}

// The parameter bytes key sequences use.
bool IsDigitOrSemicolon(std::uint8_t b) { return (b >= '0' && b <= '9') || b == ';'; }

// No key's number has more digits than a code point (1114111); the library reads
// longer ones into a long without a check and crashes on what overflows.
constexpr std::size_t kMostParameterDigits = 7;

// Whether a held sequence has a number longer than any key sends.
bool HasOverlongNumber(const std::uint8_t* bytes, std::size_t length) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < length; ++i) {
    run = bytes[i] >= '0' && bytes[i] <= '9' ? run + 1 : 0;
    if (run > kMostParameterDigits) return true;
  }
  return false;
}

}  // namespace

KeyDecoder::KeyDecoder(const char* term) {
  std::size_t n = 0;
  for (; term && term[n] && n + 1 < term_.size(); ++n) term_[n] = term[n];
  term_[n] = '\0';
  tk_ = NewTermKey(term_.data());
}

KeyDecoder::~KeyDecoder() {
  if (tk_) termkey_destroy(tk_);
}

void KeyDecoder::Feed(const std::uint8_t* bytes, std::size_t count, std::uint64_t now_ms) {
  if (!tk_) return;
  Tick(now_ms);
  for (std::size_t i = 0; i < count; ++i) Guard(bytes[i], now_ms);
  FlushPassed(now_ms);
  if (held_length_ > 0) held_since_ = now_ms;  // fresh bytes restart the wait
}

// Sorts one byte: part of a UTF-8 character or a control sequence being held, the
// start of one, or a byte for the library now.
void KeyDecoder::Guard(std::uint8_t b, std::uint64_t now_ms) {
  if (utf8_continuations_ > 0) {
    if (b >= kFirstContinuation && b <= kLastContinuation) {
      --utf8_continuations_;
      Pass(b, now_ms);
      return;
    }
    utf8_continuations_ = 0;
  }
  if (skipping_) {
    if (b >= kFirstIntermediate && b <= kLastParameter) return;
    skipping_ = false;
    if (b >= kFirstFinal && b <= kLastFinal) return;
  }
  if (held_length_ == 1) {  // an Esc
    if (b == kCsiIntroducer) {
      Hold(b);
      return;
    }
    PassHeld(now_ms);
    if (b == kEscape || (b >= kFirstContinuation && b <= kLastContinuation)) {
      // Nothing goes with this Esc: it is typed on its own now, so that no later
      // byte can join it into a sequence the guard did not see.
      FlushPassed(now_ms);
      Force();
    }
  } else if (held_length_ > 1) {  // a control sequence
    if (b >= kFirstIntermediate && b <= kLastParameter) {
      // Keys use digits and ";" only; intermediates, private markers and ":" are
      // in replies and modes, which the library misreads.
      if (!IsDigitOrSemicolon(b)) held_unusable_ = true;
      if (held_length_ == kHeldBytes) {
        DropHeld();
        skipping_ = true;
      } else {
        Hold(b);
      }
      return;
    }
    if (b >= kFirstFinal && b <= kLastFinal) {
      if (held_unusable_ || HasOverlongNumber(held_.data(), held_length_)) {
        DropHeld();
      } else {
        PassHeld(now_ms);
        Pass(b, now_ms);
      }
      return;
    }
    DropHeld();  // broken off by another byte
  }
  if (b == kEscape) {
    Hold(b);
    return;
  }
  if (b >= kFirstContinuation && b <= kLastContinuation) return;  // stray, or an 8-bit control
  if (b >= 0xC2 && b <= 0xDF) utf8_continuations_ = 1;
  else if (b >= 0xE0 && b <= 0xEF) utf8_continuations_ = 2;
  else if (b >= 0xF0 && b <= 0xF4) utf8_continuations_ = 3;
  Pass(b, now_ms);
}

void KeyDecoder::Hold(std::uint8_t b) { held_[held_length_++] = b; }

void KeyDecoder::PassHeld(std::uint64_t now_ms) {
  for (std::size_t i = 0; i < held_length_; ++i) Pass(held_[i], now_ms);
  held_length_ = 0;
  held_unusable_ = false;
}

void KeyDecoder::DropHeld() {
  held_length_ = 0;
  held_unusable_ = false;
}

void KeyDecoder::Pass(std::uint8_t b, std::uint64_t now_ms) {
  if (passed_length_ == passed_.size()) FlushPassed(now_ms);
  passed_[passed_length_++] = b;
}

void KeyDecoder::FlushPassed(std::uint64_t now_ms) {
  if (passed_length_ == 0) return;
  Push(passed_.data(), passed_length_, now_ms);
  passed_length_ = 0;
}

// Hands bytes to the library and takes the keys they finish.
void KeyDecoder::Push(const std::uint8_t* bytes, std::size_t count, std::uint64_t now_ms) {
  // The library takes what fits in its buffer; a full buffer (an endless string
  // sequence) gives 0 or -1.
  auto push = [this](const std::uint8_t* b, std::size_t n) {
    const std::size_t taken = tk_ ? termkey_push_bytes(tk_, reinterpret_cast<const char*>(b), n) : 0;
    return taken == static_cast<std::size_t>(-1) ? 0 : taken;
  };
  while (count > 0 && tk_) {
    std::size_t taken = push(bytes, count);
    waiting_ = false;  // fresh bytes restart the wait for the rest of a sequence
    Drain(now_ms);
    if (taken == 0) {
      // The library's buffer holds nothing but an unfinished sequence: let it go,
      // with the rest of a character it may have cut (see Force).
      Force();
      while (count > 0 && *bytes >= kFirstContinuation && *bytes <= kLastContinuation) {
        ++bytes;
        --count;
      }
      taken = push(bytes, count);
      if (taken == 0) return;
    }
    bytes += taken;
    count -= taken;
  }
}

// Decodes every key the buffered bytes finish; notes an unfinished sequence.
void KeyDecoder::Drain(std::uint64_t now_ms) {
  TermKeyKey key;
  while (tk_) {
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

// Takes everything the library holds as what it is so far (a lone Esc as Esc), so
// that nothing left over can join later bytes into a sequence the guard never saw.
void KeyDecoder::Force() {
  waiting_ = false;
  // A character's first bytes go as one invalid character; the bytes still to come
  // of it are strays now. Handed on, one of them (9Bh, 90h) would start the
  // library's buffer and be read as an 8-bit control, which crashes it.
  utf8_continuations_ = 0;
  if (!tk_) return;
  const std::size_t size = termkey_get_buffer_size(tk_);
  std::size_t remaining = termkey_get_buffer_remaining(tk_);
  while (remaining < size) {
    TermKeyKey key;
    if (termkey_getkey_force(tk_, &key) == TERMKEY_RES_KEY) {
      KeyBytes k = PcKeyFor(key);
      Deliver(k.bytes, k.length);
    }
    const std::size_t now_remaining = termkey_get_buffer_remaining(tk_);
    if (now_remaining == remaining) {
      Restart();  // bytes the library will not give up: start it afresh
      break;
    }
    remaining = now_remaining;
  }
}

// A fresh decoding library, with nothing buffered.
void KeyDecoder::Restart() {
  if (tk_) termkey_destroy(tk_);
  tk_ = NewTermKey(term_.data());
}

void KeyDecoder::Tick(std::uint64_t now_ms) {
  if (!tk_) return;
  if (held_length_ > 0 && now_ms - held_since_ >= kLoneEscapeMs) {
    // A lone Esc, or the start of a sequence that never finished: typed on its own.
    if (held_unusable_ || HasOverlongNumber(held_.data(), held_length_)) DropHeld();
    PassHeld(now_ms);
    FlushPassed(now_ms);
    Force();
    return;
  }
  if (waiting_ && now_ms - waiting_since_ >= kLoneEscapeMs) Force();
}

int KeyDecoder::MsUntilForced(std::uint64_t now_ms) const {
  auto remaining = [now_ms](std::uint64_t since) {
    const std::uint64_t waited = now_ms - since;
    return waited >= kLoneEscapeMs ? 0 : static_cast<int>(kLoneEscapeMs - waited);
  };
  int ms = -1;
  if (held_length_ > 0) ms = remaining(held_since_);
  if (waiting_) ms = ms < 0 ? remaining(waiting_since_) : std::min(ms, remaining(waiting_since_));
  return ms;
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
