// Turns the bytes a terminal sends for its keys into PC keys as the BIOS delivers
// them: ordinary characters as their CP437 byte, extended keys as 0 then the PC
// scan code. A pure object fed bytes and the time, so it needs no terminal.
//
// The decoding library fails on control sequences with intermediate bytes or
// private markers and on stray 8-bit controls, none of which a key sends: a guard
// in front of it holds each control sequence until it is complete and drops those,
// and over-long ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct TermKey;

namespace platform::console {

class KeyDecoder {
 public:
  // How long a lone Esc (or any unfinished sequence) waits for the rest of a
  // sequence before it counts as typed on its own.
  static constexpr std::uint64_t kLoneEscapeMs = 100;
  // Key bytes decoded but not yet taken; further keys are dropped at the cap, as
  // a full BIOS keyboard buffer drops them.
  static constexpr std::size_t kQueueBytes = 256;
  // A control sequence longer than this is no key: it is dropped.
  static constexpr std::size_t kHeldBytes = 32;

  // term: the terminal's name (TERM) for its key sequences; the standard ECMA-48
  // sequences are understood whatever it is.
  explicit KeyDecoder(const char* term);
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  // Takes bytes read from the terminal at now_ms and decodes the keys they finish.
  void Feed(const std::uint8_t* bytes, std::size_t count, std::uint64_t now_ms);
  // Lets an unfinished sequence count as typed once it has waited kLoneEscapeMs.
  void Tick(std::uint64_t now_ms);
  // Milliseconds until Tick would force an unfinished sequence; -1 when none waits.
  int MsUntilForced(std::uint64_t now_ms) const;

  bool HasKey() const { return count_ > 0; }
  // The next key byte (0 when none).
  std::uint8_t TakeKey();
  // Room in the key queue, in bytes.
  std::size_t Room() const { return kQueueBytes - count_; }

 private:
  void Guard(std::uint8_t byte, std::uint64_t now_ms);
  void Hold(std::uint8_t byte);
  void PassHeld(std::uint64_t now_ms);
  void DropHeld();
  void Pass(std::uint8_t byte, std::uint64_t now_ms);
  void FlushPassed(std::uint64_t now_ms);
  void Push(const std::uint8_t* bytes, std::size_t count, std::uint64_t now_ms);
  void Drain(std::uint64_t now_ms);
  void Force();
  void Restart();
  // Queues one key's bytes, or drops the whole key when the queue is full.
  void Deliver(const std::uint8_t* bytes, std::size_t length);

  std::array<char, 64> term_{};
  TermKey* tk_ = nullptr;
  bool waiting_ = false;          // an unfinished sequence waits for more bytes
  std::uint64_t waiting_since_ = 0;
  // The guard: an Esc or a control sequence held back, and what it has seen.
  std::array<std::uint8_t, kHeldBytes> held_{};
  std::size_t held_length_ = 0;
  bool held_unusable_ = false;
  bool skipping_ = false;  // the rest of an over-long sequence is dropped
  int utf8_continuations_ = 0;
  std::uint64_t held_since_ = 0;
  std::array<std::uint8_t, 64> passed_{};  // bytes on their way to the library
  std::size_t passed_length_ = 0;
  std::array<std::uint8_t, kQueueBytes> queue_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace platform::console
