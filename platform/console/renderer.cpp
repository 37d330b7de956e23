#include "platform/console/renderer.h"

#include <algorithm>

#include "common/cp437.h"

namespace platform::console {

namespace {

// The ANSI colour number of each PC colour 0-7 (the PC counts blue first, ANSI red).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;
constexpr std::uint8_t kBrightBit = 0x08;
constexpr std::uint8_t kForegroundBits = 0x0F;
constexpr std::uint8_t kBackgroundBits = 0x07;

constexpr std::string_view kClearScreen = "\x1b[0m\x1b[?7l\x1b[H\x1b[2J";  // wrapping off too
constexpr std::string_view kTerminalDefaults = "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?7h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kBlinkingBlock = "\x1b[1 q";
constexpr std::string_view kBlinkingUnderline = "\x1b[3 q";

constexpr std::uint8_t kCursorOffBit = 0x20;
constexpr std::uint8_t kScanLineBits = 0x1F;
// A cursor this many scan lines tall or more shows as a block.
constexpr int kBlockScanLines = 3;

// Room for a whole repaint, so that no frame allocates.
constexpr std::size_t kFrameCapacity = 64 * 1024;

}  // namespace

ShownCursor CursorForShape(std::uint16_t shape) {
  const auto start = static_cast<std::uint8_t>(shape >> 8);
  const auto end = static_cast<std::uint8_t>(shape & 0xFF);
  if (start & kCursorOffBit) return ShownCursor::kHidden;
  const int first = start & kScanLineBits;
  const int last = end & kScanLineBits;
  if (first > last) return ShownCursor::kHidden;
  return last - first + 1 >= kBlockScanLines ? ShownCursor::kBlock : ShownCursor::kUnderline;
}

Renderer::Renderer() { out_.reserve(kFrameCapacity); }

void Renderer::SetSize(int columns, int rows) {
  columns_ = std::max(columns, 1);
  rows_ = std::max(rows, 1);
  Invalidate();
}

void Renderer::Invalidate() {
  full_ = true;
  column_ = row_ = -1;
  attr_ = -1;
}

int Renderer::VisibleColumns() const { return std::min(columns_, TextScreen::kColumns); }
int Renderer::VisibleRows() const { return std::min(rows_, TextScreen::kRows); }

std::string_view Renderer::Frame(const TextScreen& screen) {
  out_.clear();
  const bool all = full_;
  if (all) {
    out_ += kClearScreen;
    column_ = row_ = 1;
    attr_ = -1;
  }
  for (int row = 1; row <= VisibleRows(); ++row) DrawRow(screen, row, all);
  full_ = false;
  PlaceCursor(screen);
  if (bell_) {
    out_ += '\a';
    bell_ = false;
  }
  if (!out_.empty()) drawn_ = true;
  return out_;
}

// Draws the cells of one row that differ from what the terminal shows (all of them
// on a repaint), in runs that bridge short gaps.
void Renderer::DrawRow(const TextScreen& screen, int row, bool all) {
  const std::uint8_t* video = screen.VideoMemory();
  const int columns = VisibleColumns();
  const int base = (row - 1) * TextScreen::kColumns * 2;
  auto changed = [&](int column) {
    const int at = base + (column - 1) * 2;
    return all || video[at] != shown_[at] || video[at + 1] != shown_[at + 1];
  };
  int column = 1;
  while (column <= columns) {
    if (!changed(column)) {
      ++column;
      continue;
    }
    int last = column;
    for (int k = column + 1; k <= columns && k - last - 1 <= kMaxRedrawnGap; ++k) {
      if (changed(k)) last = k;
    }
    MoveTo(column, row);
    for (int k = column; k <= last; ++k) {
      const int at = base + (k - 1) * 2;
      DrawCell(video[at], video[at + 1]);
      shown_[at] = video[at];
      shown_[at + 1] = video[at + 1];
    }
    column = last + 1;
  }
}

void Renderer::DrawCell(std::uint8_t ch, std::uint8_t attr) {
  SetAttr(attr);
  const common::Utf8Glyph& g = common::Cp437Utf8Table()[ch];
  out_.append(g.bytes.data(), g.length);
  // At the terminal's last column the cursor stays put (wrapping is off): unknown.
  column_ = column_ >= columns_ ? -1 : column_ + 1;
}

void Renderer::MoveTo(int column, int row) {
  if (column == column_ && row == row_) return;
  out_ += "\x1b[";
  AppendNumber(row);
  if (column != 1) {
    out_ += ';';
    AppendNumber(column);
  }
  out_ += 'H';
  column_ = column;
  row_ = row;
}

void Renderer::SetAttr(std::uint8_t attr) {
  if (attr == attr_) return;
  const int fg = attr & kForegroundBits;
  const int bg = (attr >> 4) & kBackgroundBits;
  out_ += "\x1b[0;";
  AppendNumber((fg & kBrightBit ? kSgrBrightForeground : kSgrForeground) + kAnsiColour[fg & 0x07]);
  out_ += ';';
  AppendNumber(kSgrBackground + kAnsiColour[bg]);
  if (attr & TextScreen::kBlinkBit) out_ += ";5";
  out_ += 'm';
  attr_ = attr;
}

// Puts the terminal's cursor where the model's is, in its shape; hidden when the
// shape hides it or it lies outside what the terminal shows.
void Renderer::PlaceCursor(const TextScreen& screen) {
  ShownCursor want = CursorForShape(screen.CursorShape());
  const int column = screen.ScreenCursorColumn();
  const int row = screen.ScreenCursorRow();
  if (column > VisibleColumns() || row > VisibleRows()) want = ShownCursor::kHidden;
  if (want == ShownCursor::kHidden) {
    if (cursor_ != CursorStyle::kHidden) out_ += kHideCursor;
    cursor_ = CursorStyle::kHidden;
    return;
  }
  MoveTo(column, row);
  const CursorStyle style = want == ShownCursor::kBlock ? CursorStyle::kBlock : CursorStyle::kUnderline;
  if (cursor_ == style) return;
  if (cursor_ == CursorStyle::kHidden || cursor_ == CursorStyle::kUnknown) out_ += kShowCursor;
  out_ += style == CursorStyle::kBlock ? kBlinkingBlock : kBlinkingUnderline;
  cursor_ = style;
}

std::string_view Renderer::Release() {
  out_.assign(kTerminalDefaults);
  cursor_ = CursorStyle::kUnknown;
  Invalidate();
  drawn_ = false;
  return out_;
}

std::string_view Renderer::Ending(const TextScreen& screen) {
  if (!drawn_) return {};
  const int below = std::min(LastRowWithText(screen) + 1, rows_);
  Release();
  out_ += "\x1b[";
  AppendNumber(below);
  out_ += 'H';
  return out_;
}

// The last row the terminal shows that holds a character other than a blank; 0 when
// every row is blank.
int Renderer::LastRowWithText(const TextScreen& screen) const {
  const std::uint8_t* video = screen.VideoMemory();
  for (int row = VisibleRows(); row >= 1; --row) {
    const std::uint8_t* cell = video + (row - 1) * TextScreen::kColumns * 2;
    for (int column = 0; column < TextScreen::kColumns; ++column) {
      const std::uint8_t c = cell[column * 2];
      if (c != ' ' && c != 0) return row;
    }
  }
  return 0;
}

void Renderer::AppendNumber(int n) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out_ += digits[--len];
}

}  // namespace platform::console
