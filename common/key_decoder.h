// The key decoder: the bytes a terminal sends for its keys into PC keys as the
// BIOS delivers them, for the sysop's terminal and the caller's alike. The
// sequence grammar cuts the bytes, the key table gives each sequence its PC key,
// the key queue holds the keys. A pure object: the time comes in as milliseconds.
//
// A lone Esc reaches the queue once kEscapeWaitMs have passed since it came, or at
// once when the next byte cannot continue a sequence; a sequence cut across feeds
// within that wait decodes as it would whole; sequences the table does not know are
// dropped whole, and nothing waits past the wait.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/key_codes.h"
#include "common/key_grammar.h"
#include "common/key_queue.h"

namespace common {

// The byte of an 8-bit character set that shows a Unicode character, or -1.
using FromUnicode = int (*)(char32_t code_point);

struct KeyDecoderOptions {
  bool escape_is_alt = false;        // Esc and a character is Alt and that character
  bool delete_is_backspace = false;  // DEL (7Fh) is Backspace
  FromUnicode from_unicode = nullptr;  // UTF-8 read into the 8-bit set; null: bytes pass as they are
  bool zero_and_scan_code = false;   // NUL and a scan code are an extended key, as DOS terminals send them
};

// How a caller's bytes are read: Esc is no Alt, DEL and every other byte outside a
// sequence pass as they are (CP437), and NUL and a scan code are an extended key.
inline constexpr KeyDecoderOptions kCallerKeys{.zero_and_scan_code = true};

class KeyDecoder final : private KeyGrammarSink {
 public:
  // How long an Esc (or an unfinished sequence) waits for the rest of a sequence.
  static constexpr std::uint64_t kEscapeWaitMs = 100;
  static constexpr std::size_t kQueueBytes = KeyQueue::kBytes;

  // A decoder for a caller's bytes.
  KeyDecoder() : KeyDecoder(kCallerKeys) {}
  explicit KeyDecoder(KeyDecoderOptions options);

  // Takes bytes that came at now_ms and queues the keys they finish.
  void Feed(const std::uint8_t* bytes, std::size_t count, std::uint64_t now_ms);
  // Ends a wait that has lasted kEscapeWaitMs by now_ms.
  void Tick(std::uint64_t now_ms);
  // Something waits for the rest of a sequence (only then does Tick matter).
  bool Pending() const { return grammar_.Pending(); }
  // Whether Feed of this byte reads its time; when not, any time will do.
  bool WantsTime(std::uint8_t next) const { return grammar_.StartsWait(next); }
  // Milliseconds until Tick would end the wait; -1 when nothing waits.
  int MsUntilDue(std::uint64_t now_ms) const;

  bool HasKey() const { return !queue_.Empty(); }
  // The next key byte (0 when none).
  std::uint8_t TakeKey() { return queue_.Take(); }
  // Room in the key queue, in bytes.
  std::size_t Room() const { return queue_.Room(); }
  // Bytes that may be fed now without a key being dropped at the queue's cap.
  std::size_t InputRoom() const;

 private:
  void Byte(std::uint8_t byte) override;
  void Character(char32_t code_point) override;
  void Sequence(const std::uint8_t* bytes, std::size_t length) override;
  void Escape() override;
  void ZeroAndScanCode(std::uint8_t scan) override;
  bool Due(std::uint64_t now_ms) const;

  KeyDecoderOptions options_;
  KeyGrammar grammar_;
  KeyQueue queue_;
};

}  // namespace common
