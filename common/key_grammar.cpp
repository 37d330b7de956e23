#include "common/key_grammar.h"

namespace common {

namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kDelete = 0x7F;
constexpr std::uint8_t kCsi = '[';
constexpr std::uint8_t kSs3 = 'O';
constexpr std::uint8_t kLinuxFunction = '[';  // Esc [ [ and a letter: the Linux console's F1-F5

// ECMA-48's byte classes inside a control sequence.
constexpr std::uint8_t kFirstIntermediate = 0x20;
constexpr std::uint8_t kLastParameter = 0x3F;
constexpr std::uint8_t kFirstFinal = 0x40;
constexpr std::uint8_t kLastFinal = 0x7E;

// UTF-8: the continuation bytes, and the lead bytes of two, three and four bytes.
constexpr std::uint8_t kFirstContinuation = 0x80;
constexpr std::uint8_t kLastContinuation = 0xBF;
constexpr std::uint8_t kFirstLead2 = 0xC2;
constexpr std::uint8_t kFirstLead3 = 0xE0;
constexpr std::uint8_t kFirstLead4 = 0xF0;
constexpr std::uint8_t kLastLead4 = 0xF4;
constexpr std::uint8_t kSurrogateLead = 0xED;

// A parameter or intermediate byte: the sequence goes on.
bool ContinuesSequence(std::uint8_t b) { return b >= kFirstIntermediate && b <= kLastParameter; }
// A final byte: the sequence ends with it.
bool EndsSequence(std::uint8_t b) { return b >= kFirstFinal && b <= kLastFinal; }
// Esc and this byte are Alt and a key: a printable character, Enter, Tab or Backspace.
bool JoinsEscapeAsAlt(std::uint8_t b) {
  return (b >= ' ' && b <= '~') || b == kCarriageReturn || b == kTab || b == kBackspace || b == kDelete;
}

}  // namespace

void KeyGrammar::Step(std::uint8_t b, std::uint64_t now_ms, KeyGrammarSink& sink) {
  switch (state_) {
    case State::kGround: Ground(b, now_ms, sink); break;
    case State::kEscape: AfterEscape(b, now_ms, sink); break;
    case State::kControl:
    case State::kSingleShift:
    case State::kLinuxFunction: InSequence(b, now_ms, sink); break;
    case State::kDiscard: Discarding(b, now_ms, sink); break;
    case State::kUtf8: InCharacter(b, now_ms, sink); break;
    case State::kZero:
      state_ = State::kGround;
      sink.ZeroAndScanCode(b);
      break;
  }
}

// A byte outside anything: an Esc or a UTF-8 lead starts a wait, others are typed.
void KeyGrammar::Ground(std::uint8_t b, std::uint64_t now_ms, KeyGrammarSink& sink) {
  if (b == kEscape) {
    Begin(State::kEscape, b, now_ms);
    return;
  }
  if (b == kNul && options_.zero_and_scan_code) {
    Begin(State::kZero, b, now_ms);
    return;
  }
  if (!options_.utf8 || b < kFirstContinuation) {
    sink.Byte(b);
    return;
  }
  // The ranges of the second byte keep out over-long forms, surrogates and code
  // points past 10FFFFh.
  lowest_next_ = kFirstContinuation;
  highest_next_ = kLastContinuation;
  if (b >= kFirstLead2 && b < kFirstLead3) {
    continuations_ = 1;
    code_point_ = b & 0x1F;
  } else if (b >= kFirstLead3 && b < kFirstLead4) {
    continuations_ = 2;
    code_point_ = b & 0x0F;
    if (b == kFirstLead3) lowest_next_ = 0xA0;
    if (b == kSurrogateLead) highest_next_ = 0x9F;
  } else if (b >= kFirstLead4 && b <= kLastLead4) {
    continuations_ = 3;
    code_point_ = b & 0x07;
    if (b == kFirstLead4) lowest_next_ = 0x90;
    if (b == kLastLead4) highest_next_ = 0x8F;
  } else {
    return;  // a stray continuation byte, an 8-bit control or no UTF-8 at all: dropped
  }
  state_ = State::kUtf8;
  since_ = now_ms;
}

// The next byte of a UTF-8 character; a byte that cannot be one drops the
// character and is taken afresh.
void KeyGrammar::InCharacter(std::uint8_t b, std::uint64_t now_ms, KeyGrammarSink& sink) {
  if (b < lowest_next_ || b > highest_next_) {
    state_ = State::kGround;
    Ground(b, now_ms, sink);
    return;
  }
  code_point_ = (code_point_ << 6) | (b & 0x3F);
  lowest_next_ = kFirstContinuation;
  highest_next_ = kLastContinuation;
  if (--continuations_ > 0) return;
  state_ = State::kGround;
  sink.Character(code_point_);
}

// The byte after an Esc: a sequence's introducer, Alt's character, or a byte that
// sends the Esc off alone at once.
void KeyGrammar::AfterEscape(std::uint8_t b, std::uint64_t now_ms, KeyGrammarSink& sink) {
  if (b == kCsi || b == kSs3) {
    Hold(b);
    state_ = b == kCsi ? State::kControl : State::kSingleShift;
    return;
  }
  if (options_.escape_is_alt && JoinsEscapeAsAlt(b)) {
    Hold(b);
    state_ = State::kGround;
    sink.Sequence(held_.data(), held_length_);
    return;
  }
  state_ = State::kGround;
  sink.Escape();
  Ground(b, now_ms, sink);
}

// A byte inside a sequence: held, the final one, or one that breaks the sequence
// off (and is then taken afresh).
void KeyGrammar::InSequence(std::uint8_t b, std::uint64_t now_ms, KeyGrammarSink& sink) {
  if (state_ == State::kControl && held_length_ == 2 && b == kLinuxFunction) {
    Hold(b);
    state_ = State::kLinuxFunction;
    return;
  }
  if (ContinuesSequence(b)) {
    // Room is kept for the final byte; past it the sequence is no key.
    if (held_length_ + 1 == kMostSequenceBytes) {
      state_ = State::kDiscard;
    } else {
      Hold(b);
    }
    return;
  }
  if (EndsSequence(b)) {
    Hold(b);
    state_ = State::kGround;
    sink.Sequence(held_.data(), held_length_);
    return;
  }
  BreakOff(sink);
  Ground(b, now_ms, sink);
}

// The rest of an over-long sequence: dropped up to its final byte; any other byte
// ends it and is taken afresh.
void KeyGrammar::Discarding(std::uint8_t b, std::uint64_t now_ms, KeyGrammarSink& sink) {
  if (ContinuesSequence(b)) return;
  state_ = State::kGround;
  if (!EndsSequence(b)) Ground(b, now_ms, sink);
}

void KeyGrammar::Expire(KeyGrammarSink& sink) {
  switch (state_) {
    case State::kEscape:
      state_ = State::kGround;
      sink.Escape();
      break;
    case State::kControl:
    case State::kSingleShift:
    case State::kLinuxFunction:
      BreakOff(sink);
      break;
    case State::kZero:
      state_ = State::kGround;
      sink.Byte(kNul);
      break;
    default:
      state_ = State::kGround;  // a partial character, or the rest of an over-long sequence
      break;
  }
}

bool KeyGrammar::StartsWait(std::uint8_t b) const {
  return Pending() || b == kEscape || (b == kNul && options_.zero_and_scan_code) ||
         (options_.utf8 && b >= kFirstContinuation);
}

// Holds one more byte of a sequence (the caller keeps within the cap).
void KeyGrammar::Hold(std::uint8_t b) { held_[held_length_++] = b; }

// An unfinished sequence ends: Esc and its one character go on as a sequence of
// two, anything longer is dropped whole.
void KeyGrammar::BreakOff(KeyGrammarSink& sink) {
  state_ = State::kGround;
  if (held_length_ == 2) sink.Sequence(held_.data(), held_length_);
}

// Starts a wait with its first byte.
void KeyGrammar::Begin(State state, std::uint8_t b, std::uint64_t now_ms) {
  state_ = state;
  since_ = now_ms;
  held_length_ = 0;
  Hold(b);
}

}  // namespace common
