// The PC colour text console as the program sees it: 4000 bytes of video memory
// (80 x 25 cells of character and attribute), a text window, a cursor counted
// from 1 within the window, the current attribute and the cursor shape.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kVideoBytes = kColumns * kRows * 2;
  static constexpr std::uint8_t kBlinkBit = 0x80;

  TextScreen();

  // The B800h screen: row by row, character byte then attribute byte.
  std::uint8_t* VideoMemory() { Touch(); return video_.data(); }
  const std::uint8_t* VideoMemory() const { return video_.data(); }
  std::uint8_t CharAt(int column, int row) const { return video_[Offset(column, row)]; }
  std::uint8_t AttrAt(int column, int row) const { return video_[Offset(column, row) + 1]; }

  // Sets the window in screen columns and rows; refused (false) when left or top is
  // below 1, left exceeds right, top exceeds bottom, or right or bottom lies beyond
  // the screen. An accepted window homes the cursor.
  bool SetWindow(int left, int top, int right, int bottom);
  int WindowLeft() const { return left_; }
  int WindowTop() const { return top_; }
  int WindowRight() const { return right_; }
  int WindowBottom() const { return bottom_; }
  int WindowWidth() const { return right_ - left_ + 1; }
  int WindowHeight() const { return bottom_ - top_ + 1; }

  // Cursor column and row, from 1 within the window.
  int WhereX() const { return x_; }
  int WhereY() const { return y_; }
  // Moves the cursor within the window; a position outside it, or 0, is ignored.
  void GotoXY(int column, int row);
  // The cursor in screen coordinates (1-based), for the renderer.
  int ScreenCursorColumn() const { return left_ + x_ - 1; }
  int ScreenCursorRow() const { return top_ + y_ - 1; }

  std::uint8_t TextAttr() const { return attr_; }
  void SetTextAttr(std::uint8_t attr) { attr_ = attr; }
  // Foreground 0-15; above 15 the low four bits plus blink.
  void SetTextColor(std::uint8_t colour);
  // Background 0-7 into bits 4-6.
  void SetTextBackground(std::uint8_t colour);

  // Writes one character at the cursor: bell beeps, backspace moves left unless at the
  // window's left edge, line feed moves down (scrolling at the bottom), carriage
  // return goes to the left edge; any other byte is stored and the cursor advances,
  // wrapping at the right edge.
  void WriteChar(std::uint8_t c) {
    if (c > kLastControl) {
      PutGlyph(c);
    } else {
      WriteControl(c);
    }
  }
  void Write(std::string_view s);
  // Writes s and the console's line end, CR LF.
  void WriteLine(std::string_view s);
  void NewLine();

  // Clears the window in the current attribute and homes the cursor.
  void ClearWindow();
  // Clears from the cursor to the window's right edge in the current attribute.
  void ClearToEndOfLine();

  // BIOS cursor shape (interrupt 10h, AH=01h): start and end scan lines.
  void SetCursorShape(std::uint8_t start, std::uint8_t end);
  std::uint16_t CursorShape() const { return cursor_shape_; }

  // Counts every change, so the renderer can tell whether anything needs drawing.
  std::uint64_t ChangeCount() const { return changes_; }
  // Called for a bell character.
  std::function<void()> on_bell;

  // Resets everything to the power-on state: blank screen, full window, attribute 7.
  void Reset();

 private:
  // The highest byte that may act (bell, backspace, line feed, carriage return);
  // every byte above it is only stored.
  static constexpr std::uint8_t kLastControl = 13;

  static int Offset(int column, int row) { return ((row - 1) * kColumns + (column - 1)) * 2; }
  void Touch() { ++changes_; }
  // Stores c at the cursor in the current attribute and advances the cursor: the
  // way of nearly every byte written, kept inline.
  void PutGlyph(std::uint8_t c) {
    Touch();
    std::uint8_t* cell = &video_[Offset(ScreenCursorColumn(), ScreenCursorRow())];
    cell[0] = c;
    cell[1] = attr_;
    if (x_ < WindowWidth()) {
      ++x_;
    } else {
      WrapLine();
    }
  }
  // The bytes up to kLastControl: the four that act, the others stored.
  void WriteControl(std::uint8_t c);
  // Past the window's right edge: the start of the next line, scrolling at the bottom.
  void WrapLine();
  void LineFeed();
  void ScrollWindowUp();
  // count cells from cell on as blanks in the current attribute.
  void Blank(std::uint8_t* cell, int count) const;

  std::array<std::uint8_t, kVideoBytes> video_{};
  int left_ = 1, top_ = 1, right_ = kColumns, bottom_ = kRows;
  int x_ = 1, y_ = 1;
  std::uint8_t attr_ = 0x07;
  std::uint16_t cursor_shape_ = 0x0607;
  std::uint64_t changes_ = 0;
};

}  // namespace platform
