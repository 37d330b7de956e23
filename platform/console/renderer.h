// Draws the text screen model on a terminal: works out the bytes (UTF-8 glyphs,
// SGR colours, cursor moves and shape) that bring the terminal from what it shows,
// kept in a shadow copy, to what the model holds. Pure: it only builds bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/text_screen.h"

namespace platform::console {

class Renderer {
 public:
  // Unchanged cells between two changed ones on a row are drawn again when the gap
  // is at most this wide: cheaper than a cursor move, and keeps text in one piece.
  static constexpr int kMaxRedrawnGap = 8;

  Renderer();

  // The terminal's size; a new size repaints everything. Only the part of the 80 x
  // 25 screen that fits is drawn.
  void SetSize(int columns, int rows);
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // Forgets what the terminal shows: the next frame clears it and draws every cell.
  void Invalidate();
  // Rings the bell with the next frame.
  void QueueBell() { bell_ = true; }

  // The bytes that make the terminal show screen: empty when nothing changed. The
  // view lasts until the next call.
  std::string_view Frame(const TextScreen& screen);
  // The terminal's own state again: attributes reset, cursor shown in its default
  // shape, wrapping on; the cursor stays where the frame left it.
  std::string_view Release();
  // Release, with the cursor at the start of the row below the last row of screen
  // that holds text (on the terminal's last row when that row holds text itself), so
  // that no row scrolls away; empty when nothing was ever drawn.
  std::string_view Ending(const TextScreen& screen);
  // Whether any frame has been drawn since the last Invalidate or Release.
  bool DrawnSomething() const { return drawn_; }
  // The number of screen rows the terminal shows (at most 25).
  int VisibleRows() const;

 private:
  enum class CursorStyle : std::uint8_t { kUnknown, kHidden, kUnderline, kBlock };

  int VisibleColumns() const;
  int LastRowWithText(const TextScreen& screen) const;
  void DrawRow(const TextScreen& screen, int row, bool all);
  void DrawCell(std::uint8_t ch, std::uint8_t attr);
  void MoveTo(int column, int row);
  void SetAttr(std::uint8_t attr);
  void PlaceCursor(const TextScreen& screen);
  void AppendNumber(int n);

  std::array<std::uint8_t, TextScreen::kVideoBytes> shown_{};
  int columns_ = TextScreen::kColumns;
  int rows_ = TextScreen::kRows;
  bool full_ = true;    // the next frame repaints everything
  bool drawn_ = false;  // the terminal shows our screen
  bool bell_ = false;
  // What the terminal is known to be in; -1 or kUnknown when not known.
  int column_ = -1, row_ = -1;
  int attr_ = -1;
  CursorStyle cursor_ = CursorStyle::kUnknown;
  std::string out_;
};

// How the BIOS cursor shape (start scan line in the high byte, end in the low)
// shows on a terminal: hidden when bit 5 of the start is set or the start lies
// below the end; a block when it covers more than two scan lines; else an underline.
enum class ShownCursor : std::uint8_t { kHidden, kUnderline, kBlock };
ShownCursor CursorForShape(std::uint16_t shape);

}  // namespace platform::console
