#include "common/text_file.h"

namespace common {

namespace {
constexpr char kCtrlZ = 0x1A;
}

TextLineReader::TextLineReader(std::string_view bytes) : bytes_(bytes) {
  // Ctrl-Z ends the file: nothing after it is ever read.
  std::size_t z = bytes_.find(kCtrlZ);
  if (z != std::string_view::npos) bytes_ = bytes_.substr(0, z);
}

bool TextLineReader::AtEnd() const { return pos_ >= bytes_.size(); }

Text TextLineReader::ReadLine() {
  Text line;
  while (pos_ < bytes_.size()) {
    char c = bytes_[pos_++];
    if (c == '\r') {
      if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
      break;
    }
    // A lone line feed ends a line too: Linux BBSes write LF-only files.
    if (c == '\n') break;
    line.Append(static_cast<std::uint8_t>(c));  // past 255 the rest of the line is skipped
  }
  return line;
}

}  // namespace common
