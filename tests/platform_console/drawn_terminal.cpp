/*
 * Turns terminal output into cells a test can query. Bytes given to Feed go through libvterm,
 * which updates its screen and calls back for property changes and bells. Those callbacks store
 * their results in the object, while cells and the cursor position are read from libvterm on
 * demand. Positions count from 1 outside and from 0 inside.
 */
#include "tests/platform_console/drawn_terminal.h"

namespace console_test {

VtermScreen::VtermScreen(int columns, int rows) : vt_(vterm_new(rows, columns)) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  callbacks_.settermprop = &VtermScreen::OnSetTermProp;
  callbacks_.bell = &VtermScreen::OnBell;
  // Registered before the reset so that the properties the reset sets reach the members too.
  // libvterm keeps the pointer, so callbacks_ must live as long as vt_.
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_reset(screen_, 1);
}

// Frees the screen and state as well, which belong to vt_.
VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

VTermScreenCell VtermScreen::Cell(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

char32_t VtermScreen::Glyph(int column, int row) const { return Cell(column, row).chars[0]; }
int VtermScreen::Width(int column, int row) const { return Cell(column, row).width; }

int VtermScreen::Foreground(int column, int row) const {
  VTermColor c = Cell(column, row).fg;
  if (VTERM_COLOR_IS_DEFAULT_FG(&c)) return -1;
  // A direct RGB colour has no index and gives -2.
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -2;
}

int VtermScreen::Background(int column, int row) const {
  VTermColor c = Cell(column, row).bg;
  if (VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -2;
}

bool VtermScreen::Blink(int column, int row) const { return Cell(column, row).attrs.blink; }

int VtermScreen::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int VtermScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtermScreen::OnSetTermProp(VTermProp prop, VTermValue* value, void* self) {
  auto* s = static_cast<VtermScreen*>(self);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: s->cursor_visible_ = value->boolean; break;
    case VTERM_PROP_CURSORSHAPE: s->cursor_shape_ = value->number; break;
    case VTERM_PROP_CURSORBLINK: s->cursor_blink_ = value->boolean; break;
    default: break;
  }
  return 1;
}

int VtermScreen::OnBell(void* self) {
  ++static_cast<VtermScreen*>(self)->bells_;
  return 1;
}

}  // namespace console_test
