// Showing a text file to both sides, byte by byte, with the More prompt whenever
// the caller's screen is full, and break-off keys.
#pragma once

#include <cstdint>

#include "common/text.h"
#include "platform/dos/dos.h"

namespace door {

// Where a display's bytes come from: a file, or a program's output as it comes.
class TextSource {
 public:
  static constexpr int kEnd = -1;     // nothing more
  static constexpr int kNotYet = -2;  // nothing now: the display looks at the keys and asks again
  virtual ~TextSource() = default;
  // The next byte, kEnd or kNotYet.
  virtual int NextByte() = 0;
  // Whether the next NextByte hands out a byte it holds, doing nothing else (no
  // wait, no watch of the session): until then a display may hold the bytes it has
  // taken and write them together.
  virtual bool ByteAtHand() const { return false; }
};

void ShowTextFile(const common::Text& name, bool paging);
// The same display of bytes as a source gives them (DIR's listing as the
// interpreter writes it).
void ShowTextSource(TextSource& source, bool paging);
// The same display of a file already open for reading, from where it stands; the
// file stays open (DIR shows its listing this way after removing the file's name).
void ShowOpenTextFile(platform::dos::File& file, bool paging);
// Length of s minus 3 for every "|" in it, never below 0.
std::uint8_t VisibleLength(const common::Text& s);

}  // namespace door
