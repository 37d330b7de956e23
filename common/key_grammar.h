// The sequence grammar of terminal keys: cuts the bytes a terminal sends into plain
// bytes, UTF-8 characters and complete sequences (Esc, then "[" or "O",
// parameters and a final byte; the Linux console's Esc "[" "[" and a letter; Esc
// and one character where Esc stands for Alt), with a cap on every sequence and a
// wait for the rest of one. It knows nothing of what a sequence means.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace common {

// Where the grammar hands what it has cut.
class KeyGrammarSink {
 public:
  // A byte typed outside any sequence.
  virtual void Byte(std::uint8_t byte) = 0;
  // A whole UTF-8 character beyond ASCII.
  virtual void Character(char32_t code_point) = 0;
  // A complete sequence, Esc included; two bytes long for Esc and one character
  // (Alt and that character, or an Esc "[" / Esc "O" that went no further).
  virtual void Sequence(const std::uint8_t* bytes, std::size_t length) = 0;
  // An Esc that starts no sequence.
  virtual void Escape() = 0;
  // NUL and the byte after it, where NUL starts an extended key.
  virtual void ZeroAndScanCode(std::uint8_t scan) = 0;

 protected:
  ~KeyGrammarSink() = default;
};

struct KeyGrammarOptions {
  bool escape_is_alt = false;  // Esc and a character is one sequence (Alt and the character)
  bool utf8 = false;           // bytes from 80h on are UTF-8; otherwise plain bytes
  bool zero_and_scan_code = false;  // NUL and the next byte are an extended key, as DOS terminals send them
};

class KeyGrammar {
 public:
  // A sequence longer than this is no key: it is dropped, up to its final byte.
  static constexpr std::size_t kMostSequenceBytes = 32;

  explicit KeyGrammar(KeyGrammarOptions options = {}) : options_(options) {}

  // Takes one byte that came at now_ms.
  void Step(std::uint8_t byte, std::uint64_t now_ms, KeyGrammarSink& sink);
  // Ends what waits for its rest: an Esc alone, Esc and one character as a
  // sequence of two, a NUL as a byte, anything longer (and a partial character)
  // dropped.
  void Expire(KeyGrammarSink& sink);
  // Something waits for its rest: an Esc, a sequence, a character, or the rest of
  // an over-long sequence being dropped.
  bool Pending() const { return state_ != State::kGround; }
  // When the first byte of what waits came.
  std::uint64_t PendingSince() const { return since_; }
  // Whether Step of this byte reads its time: something waits, or it starts a wait.
  bool StartsWait(std::uint8_t byte) const;

 private:
  enum class State : std::uint8_t { kGround, kEscape, kControl, kSingleShift, kLinuxFunction, kDiscard, kUtf8, kZero };

  void Ground(std::uint8_t byte, std::uint64_t now_ms, KeyGrammarSink& sink);
  void AfterEscape(std::uint8_t byte, std::uint64_t now_ms, KeyGrammarSink& sink);
  void InSequence(std::uint8_t byte, std::uint64_t now_ms, KeyGrammarSink& sink);
  void InCharacter(std::uint8_t byte, std::uint64_t now_ms, KeyGrammarSink& sink);
  void Discarding(std::uint8_t byte, std::uint64_t now_ms, KeyGrammarSink& sink);
  void Hold(std::uint8_t byte);
  void BreakOff(KeyGrammarSink& sink);
  void Begin(State state, std::uint8_t byte, std::uint64_t now_ms);

  KeyGrammarOptions options_;
  State state_ = State::kGround;
  std::uint64_t since_ = 0;
  std::array<std::uint8_t, kMostSequenceBytes> held_{};
  std::size_t held_length_ = 0;
  char32_t code_point_ = 0;
  int continuations_ = 0;          // UTF-8 bytes still to come
  std::uint8_t lowest_next_ = 0;   // the range the next UTF-8 byte must fall in
  std::uint8_t highest_next_ = 0;
};

}  // namespace common
