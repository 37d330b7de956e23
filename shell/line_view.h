// What both screens show of the command line being edited, and the writes that
// bring them from that to the line's new look. Only relative moves reach the
// caller (backspaces, carriage return, cursor forward and back), so the line lands
// beside the caller's own prompt whatever the caller's screen height and contents.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/text.h"

namespace shell {

// With ANSI: the part of the line that fits right of the prompt on the prompt's row
// ("<" and ">" mark the parts scrolled out), and the cursor in it. Without ANSI: the
// characters echoed so far, the cursor after them.
struct LineView {
  bool ansi = false;
  std::uint8_t start_column = 1;  // the local column of the view's first cell
  std::size_t width = 0;          // cells the view may use (ANSI)
  std::size_t offset = 0;         // characters of the line scrolled out at the left (ANSI)
  common::Text shown;             // the cells both screens show right of the start column
  std::size_t cursor = 0;         // the cursor's cell: 0 on the first, shown's length after the last
  bool known = true;              // false once other output went over the row
  int local_column = 0;           // where the last update left the local cursor
  int local_row = 0;
  // The local screen's change count when its row was last seen to show the view:
  // while the screen has not changed since, it still does.
  std::uint64_t seen_at_change = kNotSeen;
  static constexpr std::uint64_t kNotSeen = ~std::uint64_t{0};
  // Writes the prompt on both sides where the cursor is; a lost view is drawn again
  // after it on a row of its own. Without one, a lost view comes back at its start
  // column of the cursor's row.
  void (*draw_prompt)() = nullptr;
};

// Marks the view lost, so that the next update draws the prompt and line again (after
// output that went over the row without moving the local cursor, such as a resize).
void LoseView(LineView& view);
// Makes the cursor's place the line's start (with ANSI on a fresh row when fewer than
// a few columns are left) and, with ANSI, clears the rest of the row on both sides.
void BeginView(LineView& view, bool ansi, void (*draw_prompt)() = nullptr);
// Brings both screens to show line with the cursor before its character at cursor
// (without ANSI the cursor is always at the end), sending only what changed.
void UpdateView(LineView& view, const common::Text& line, std::size_t cursor);
// To be called after every key: notes when the screens no longer show the view (a
// chat held inside GetKey writes over them), so the next update draws it whole on
// the cursor's row.
void CheckView(LineView& view);

// The scroll of a line of length characters with the cursor at cursor in a view of
// width cells (at least 3): the characters hidden at the left. Once the line is too
// long the view stays full, the cursor stays off the marks, and the offset moves as
// little as it can from previous.
std::size_t ViewOffset(std::size_t length, std::size_t cursor, std::size_t width, std::size_t previous);

}  // namespace shell
