// DOS text files read line by line: CR, CR LF and a lone LF each end a line,
// Ctrl-Z ends the file, a line longer than 255 characters is cut and the rest of
// it skipped, and reading past the last line gives empty lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/text.h"

namespace common {

class TextLineReader {
 public:
  explicit TextLineReader(std::string_view bytes);

  // The next line without its line end; an empty text once the file has ended.
  Text ReadLine();
  // True when no byte of the file is left to read (physical end or Ctrl-Z).
  bool AtEnd() const;

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace common
