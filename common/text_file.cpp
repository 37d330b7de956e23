#include "common/text_file.h"

namespace common {

namespace {
constexpr int kCtrlZ = 0x1A;
constexpr int kCarriageReturn = '\r';
constexpr int kLineFeed = '\n';
}  // namespace

int TextLineReader::ViewSource::NextByte() {
  if (pos_ >= bytes_.size()) return -1;
  return static_cast<unsigned char>(bytes_[pos_++]);
}

TextLineReader::TextLineReader(std::string_view bytes) : view_(bytes), source_(view_) {}

TextLineReader::TextLineReader(ByteSource& source) : source_(source) {}

// Ctrl-Z ends the file: nothing after it is ever read.
int TextLineReader::Peek() {
  if (ended_) return -1;
  if (peeked_ == kNothingPeeked) peeked_ = source_.NextByte();
  if (peeked_ < 0 || peeked_ == kCtrlZ) {
    ended_ = true;
    return -1;
  }
  return peeked_;
}

bool TextLineReader::AtEnd() { return Peek() < 0; }

Text TextLineReader::ReadLine() {
  Text line;
  for (int c = Peek(); c >= 0; c = Peek()) {
    Take();
    if (c == kCarriageReturn) {
      if (Peek() == kLineFeed) Take();
      break;
    }
    // A lone line feed ends a line too: Linux BBSes write LF-only files.
    if (c == kLineFeed) break;
    line.Append(static_cast<std::uint8_t>(c));  // past 255 the rest of the line is skipped
  }
  return line;
}

}  // namespace common
