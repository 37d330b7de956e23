#include "platform/console/text_screen.h"

#include <algorithm>
#include <cstring>

namespace platform {

TextScreen::TextScreen() { Reset(); }

// The change count goes on rising and on_bell stays set.
void TextScreen::Reset() {
  // Blank cells, attribute 7: one copy of a screen made once.
  static const std::array<std::uint8_t, kVideoBytes> kBlankScreen = [] {
    std::array<std::uint8_t, kVideoBytes> blank{};
    for (int i = 0; i < kVideoBytes; i += 2) {
      blank[i] = ' ';
      blank[i + 1] = 0x07;
    }
    return blank;
  }();
  video_ = kBlankScreen;
  left_ = 1, top_ = 1, right_ = kColumns, bottom_ = kRows;
  x_ = 1, y_ = 1;
  attr_ = 0x07;
  cursor_shape_ = 0x0607;
  Touch();
}

bool TextScreen::SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || left > right || top > bottom || right > kColumns || bottom > kRows) return false;
  left_ = left, top_ = top, right_ = right, bottom_ = bottom;
  x_ = 1, y_ = 1;
  Touch();
  return true;
}

void TextScreen::GotoXY(int column, int row) {
  if (column < 1 || row < 1 || column > WindowWidth() || row > WindowHeight()) return;
  x_ = column, y_ = row;
  Touch();
}

void TextScreen::SetTextColor(std::uint8_t colour) {
  // Colour 20 (14h) becomes 84h: foreground 4 with blink.
  if (colour > 15) colour = static_cast<std::uint8_t>((colour & 0x0F) | kBlinkBit);
  // The mask keeps only the background, so a colour up to 15 also ends blinking.
  attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | colour);
}

void TextScreen::SetTextBackground(std::uint8_t colour) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

void TextScreen::Blank(std::uint8_t* cell, int count) const {
  if (count <= 0) return;
  cell[0] = ' ';
  cell[1] = attr_;
  // The first cell copied over the rest, doubling each time: a few copies, not two
  // stores a cell (an instrumented build checks every store).
  const std::size_t total = static_cast<std::size_t>(count) * 2;
  for (std::size_t done = 2; done < total;) {
    const std::size_t n = std::min(done, total - done);
    std::memcpy(cell + done, cell, n);
    done += n;
  }
}

void TextScreen::ScrollWindowUp() {
  const int width_bytes = WindowWidth() * 2;
  if (WindowWidth() == kColumns) {
    // A full-width window's rows lie end to end: one move for all of them.
    std::memmove(&video_[Offset(1, top_)], &video_[Offset(1, top_ + 1)], static_cast<std::size_t>(width_bytes) * (bottom_ - top_));
  } else {
    for (int row = top_; row < bottom_; ++row) {
      std::memmove(&video_[Offset(left_, row)], &video_[Offset(left_, row + 1)], width_bytes);
    }
  }
  Blank(&video_[Offset(left_, bottom_)], WindowWidth());
}

void TextScreen::LineFeed() {
  if (y_ < WindowHeight()) {
    ++y_;
  } else {
    ScrollWindowUp();
  }
}

void TextScreen::WriteControl(std::uint8_t c) {
  switch (c) {
    case 7:
      Touch();
      if (on_bell) on_bell();
      return;
    case 8:
      Touch();
      if (x_ > 1) --x_;
      return;
    case 10:
      Touch();
      LineFeed();
      return;
    case 13:
      Touch();
      x_ = 1;
      return;
    default:
      PutGlyph(c);
      return;
  }
}

// Runs as soon as the last column is filled, so a glyph in the window's bottom right cell scrolls
// at once.
void TextScreen::WrapLine() {
  x_ = 1;
  LineFeed();
}

void TextScreen::Write(std::string_view s) {
  for (char c : s) WriteChar(static_cast<std::uint8_t>(c));
}

void TextScreen::WriteLine(std::string_view s) {
  Write(s);
  NewLine();
}

void TextScreen::NewLine() {
  WriteChar('\r');
  WriteChar('\n');
}

void TextScreen::ClearWindow() {
  for (int row = top_; row <= bottom_; ++row) Blank(&video_[Offset(left_, row)], WindowWidth());
  x_ = 1, y_ = 1;
  Touch();
}

void TextScreen::ClearToEndOfLine() {
  // With a window from column 10 to 20 and x_ at 3, blanking starts at screen column 12 and covers
  // 9 cells.
  Blank(&video_[Offset(ScreenCursorColumn(), ScreenCursorRow())], right_ - ScreenCursorColumn() + 1);
  Touch();
}

void TextScreen::SetCursorShape(std::uint8_t start, std::uint8_t end) {
  cursor_shape_ = static_cast<std::uint16_t>((start << 8) | end);
  Touch();
}

}  // namespace platform
