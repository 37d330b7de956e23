// A terminal emulated by libvterm, fed the bytes the renderer writes, so tests can
// check what a real terminal would show cell by cell.
#pragma once

#include <vterm.h>

#include <string_view>

namespace console_test {

class VtermScreen {
 public:
  VtermScreen(int columns, int rows);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);

  // Cells counted from 1, as the PC screen counts them.
  char32_t Glyph(int column, int row) const;
  int Width(int column, int row) const;
  // The colour index the cell's foreground or background was set to; -1 for the
  // terminal's default colour.
  int Foreground(int column, int row) const;
  int Background(int column, int row) const;
  bool Blink(int column, int row) const;

  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool CursorBlink() const { return cursor_blink_; }
  int Bells() const { return bells_; }

 private:
  static int OnSetTermProp(VTermProp prop, VTermValue* value, void* self);
  static int OnBell(void* self);
  VTermScreenCell Cell(int column, int row) const;

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool cursor_blink_ = false;
  int bells_ = 0;
};

}  // namespace console_test
