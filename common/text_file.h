// DOS text files read line by line: CR, CR LF and a lone LF each end a line,
// Ctrl-Z ends the file, a line longer than 255 characters is cut and the rest of
// it skipped, and reading past the last line gives empty lines. The bytes come from
// memory or from a source that hands them on one at a time (an open file), so a
// reader of a few lines never holds more of a file than those lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/text.h"

namespace common {

// Where a line reader takes its bytes: the next byte, or -1 at the end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int NextByte() = 0;
};

class TextLineReader {
 public:
  // Reads bytes held in memory (they must outlive the reader).
  explicit TextLineReader(std::string_view bytes);
  // Reads from source as lines are asked for (it must outlive the reader).
  explicit TextLineReader(ByteSource& source);
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  // The next line without its line end; an empty text once the file has ended.
  Text ReadLine();
  // True when no byte of the file is left to read (physical end or Ctrl-Z).
  bool AtEnd();

 private:
  // The bytes of a view, one at a time.
  class ViewSource final : public ByteSource {
   public:
    explicit ViewSource(std::string_view bytes) : bytes_(bytes) {}
    int NextByte() override;

   private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
  };

  // The next byte without taking it; -1 once the file has ended.
  int Peek();
  // Takes the peeked byte.
  void Take() { peeked_ = kNothingPeeked; }

  static constexpr int kNothingPeeked = -2;
  ViewSource view_{std::string_view()};
  ByteSource& source_;
  int peeked_ = kNothingPeeked;
  bool ended_ = false;
};

}  // namespace common
