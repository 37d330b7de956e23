#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include "common/cp437.h"

namespace testing_support {

namespace {

constexpr std::uint32_t kPrivateBase = 0xE000;  // U+E080-U+E0FF carry bytes 80h-FFh
// PC colour of each ANSI colour index 0-7.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBright = 8;
constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;

// Appends the UTF-8 form of a code point below U+10000.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // Byte B0h, for example, becomes U+E0B0 and goes out as EE 82 B0.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Bold and the bright indexes give the same result: index 1 with bold is 4 | 8 = 12, and index 9
// is 12 as well.
int Foreground(const VTermColor& c, bool bold) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c)) return kDefaultForeground | (bold ? kBright : 0);
  if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return CallerScreen::kUnmapped;
  const int idx = c.indexed.idx;
  if (idx >= 8) return kPcColour[idx - 8] | kBright;
  return kPcColour[idx] | (bold ? kBright : 0);
}

int Background(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_BG(&c)) return kDefaultBackground;
  // Backgrounds stop at 7, so a bright background index counts as unmapped although a foreground
  // accepts it.
  if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 7) return CallerScreen::kUnmapped;
  return kPcColour[c.indexed.idx];
}

}  // namespace

CallerScreen::CallerScreen(Encoding encoding, int rows, int columns)
    : encoding_(encoding), rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

// The screen belongs to the terminal and is freed with it.
CallerScreen::~CallerScreen() { vterm_free(vt_); }

void CallerScreen::Feed(std::string_view bytes) {
  if (encoding_ == Encoding::kUtf8) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    return;
  }
  std::string utf8;
  // Three is the longest form a single byte can take here.
  utf8.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    // Bytes below 80h pass unchanged, so escape sequences and control characters still act on the
    // terminal.
    AppendUtf8(utf8, b < 0x80 ? b : kPrivateBase + b);
  }
  vterm_input_write(vt_, utf8.data(), utf8.size());
}

CallerScreen::Cell CallerScreen::At(int column, int row) const {
  VTermScreenCell vc;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &vc);
  Cell cell;
  const std::uint32_t ch = vc.chars[0];
  // libvterm reports 0 for a cell that holds no character, which reads as a blank.
  if (ch == 0) {
    cell.character = ' ';
  } else if (ch < 0x80) {
    cell.character = static_cast<std::uint8_t>(ch);
  } else if (encoding_ == Encoding::kUtf8) {
    const int byte = common::Cp437FromUnicode(static_cast<char32_t>(ch));
    cell.character = byte < 0 ? '?' : static_cast<std::uint8_t>(byte);
  } else if (ch >= kPrivateBase + 0x80 && ch <= kPrivateBase + 0xFF) {
    // Takes the base off again: U+E0B0 gives back B0h.
    cell.character = static_cast<std::uint8_t>(ch - kPrivateBase);
  } else {
    cell.character = '?';
  }
  cell.bold = vc.attrs.bold;
  cell.blink = vc.attrs.blink;
  // Uses the bold flag read just above, so bold must be filled in first.
  cell.foreground = Foreground(vc.fg, cell.bold);
  cell.background = Background(vc.bg);
  return cell;
}

std::string CallerScreen::Row(int row) const {
  std::string s;
  for (int col = 1; col <= columns_; ++col) s.push_back(static_cast<char>(At(col, row).character));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int CallerScreen::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int CallerScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

}  // namespace testing_support
