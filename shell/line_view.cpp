// What both screens show of the command line being edited, kept so that every
// change sends only the cells that differ, with moves relative to where the cursor
// is. The caller's terminal is never given a row: its prompt may stand on any row
// (a taller screen, text the BBS left there, a screen cleared by a program), and
// the line goes on beside it. Both sides get the same bytes; the local
// interpreter reads them as the caller's terminal does.
#include "shell/line_view.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "door/terminal/screen_size.h"
#include "door/terminal/terminal_chars.h"
#include "door/terminal/writers.h"
#include "platform/console/text_screen.h"
#include "platform/machine.h"

namespace shell {

namespace {

using common::Text;

constexpr std::size_t kMinEditColumns = 8;  // fewer columns right of the prompt: start a fresh row
constexpr std::size_t kMinViewWidth = 3;    // two marks and a cell for the cursor
constexpr std::uint8_t kLeftMark = '<';     // the line's start is scrolled out of view
constexpr std::uint8_t kRightMark = '>';    // the line goes on right of the view
constexpr std::uint8_t kBlank = ' ';
constexpr std::string_view kErase = "\b \b";
constexpr std::size_t kErasesPerWrite = Text::kMaxLength / kErase.size();

platform::TextScreen& Local() { return platform::Screen(); }

// Columns available for the line from the start column up to, not into, the last
// column of the narrower of the local window and the caller's screen, so the cursor
// after the line's end never wraps on either and no move crosses a wrapped row.
std::size_t EditWidth(int start_column) {
  const int width = std::min<int>(Local().WindowWidth(), door::CallerColumns()) - start_column;
  return width > 0 ? static_cast<std::size_t>(width) : 0;
}

// Remembers where the local cursor stands after an update.
void NoteLocalCursor(LineView& view) {
  view.local_column = Local().WhereX();
  view.local_row = Local().WhereY();
}

// The view's cells at an offset: the line's characters, the marks in place of the
// first and last cell when the line goes on beyond them.
Text ViewCells(const Text& line, std::size_t offset, std::size_t width) {
  Text cells;
  const std::size_t count = std::min(width, line.Length() - std::min(offset, line.Length()));
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t c = line[offset + i];
    if (i == 0 && offset > 0) c = kLeftMark;
    if (i + 1 == width && offset + width < line.Length()) c = kRightMark;
    cells.Append(c);
  }
  return cells;
}

// A control sequence with a count: ESC [ count final.
Text CountedSequence(std::size_t count, char final_char) {
  Text seq;
  seq.Append(door::kEscape);
  seq.Append('[');
  seq.Append(common::LongToText(static_cast<std::int32_t>(count)));
  seq.Append(static_cast<std::uint8_t>(final_char));
  return seq;
}

// Moves the cursor along the row from cell from to cell to, by the shorter of the
// two ways: backspaces or cursor back to the left; to the right the cells passed
// over written again (the screen shows them already) or cursor forward.
void AppendMove(Text& out, const Text& cells, std::size_t from, std::size_t to) {
  if (to < from) {
    const Text back = CountedSequence(from - to, 'D');
    if (from - to <= back.Length()) {
      for (std::size_t i = to; i < from; ++i) out.Append(door::kBackspace);
    } else {
      out.Append(back);
    }
  } else if (to > from) {
    const Text forward = CountedSequence(to - from, 'C');
    out.Append(to - from <= forward.Length() ? cells.Copy(from, to - from) : forward);
  }
}

// The first cell where two views differ (the shorter's length when one begins the other).
std::size_t FirstDifference(const Text& a, const Text& b) {
  const std::size_t n = std::min(a.Length(), b.Length());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Just past the last cell where two views of one length differ.
std::size_t EndOfDifference(const Text& a, const Text& b) {
  std::size_t end = a.Length();
  while (end > 0 && a[end - 1] == b[end - 1]) --end;
  return end;
}

// The bytes that turn what the row shows into cells, with the cursor on cell cursor.
Text ChangeBytes(const LineView& view, const Text& cells, std::size_t cursor) {
  Text out;
  const Text& shown = view.shown;
  if (!(cells == shown)) {
    const std::size_t first = FirstDifference(shown, cells);
    AppendMove(out, shown, view.cursor, first);
    std::size_t end = cells.Length();
    if (cells.Length() == shown.Length()) end = EndOfDifference(shown, cells);
    out.Append(cells.Copy(first, end - first));
    if (cells.Length() < shown.Length()) out.Append(std::string_view(door::kClearEolSequence));
    AppendMove(out, cells, end, cursor);
  } else {
    AppendMove(out, cells, view.cursor, cursor);
  }
  return out;
}

// The bytes that draw cells whole on the cursor's row, whatever it showed: back to
// the row's start, forward to the start column, clear, the cells, the cursor.
Text RedrawBytes(const LineView& view, const Text& cells, std::size_t cursor) {
  Text out;
  out.Append(door::kCarriageReturn);
  if (view.start_column > 1) out.Append(CountedSequence(view.start_column - 1u, 'C'));
  out.Append(std::string_view(door::kClearEolSequence));
  out.Append(cells);
  AppendMove(out, cells, cells.Length(), cursor);
  return out;
}

// With ANSI, a lost view that has its prompt: the cursor's row cleared from its
// start and the prompt written again, the view starting after it.
void RedrawPrompt(LineView& view) {
  Text clear;
  clear.Append(door::kCarriageReturn);
  clear.Append(std::string_view(door::kClearEolSequence));
  door::DoorWrite(clear);
  view.draw_prompt();
  view.start_column = static_cast<std::uint8_t>(Local().WhereX());
  view.width = std::max(EditWidth(view.start_column), kMinViewWidth);
  view.shown.Clear();
  view.cursor = 0;
  view.known = true;
}

// With ANSI: the view scrolled to keep the cursor in sight, and only its changes sent.
void UpdateAnsi(LineView& view, const Text& line, std::size_t cursor) {
  if (!view.known && view.draw_prompt != nullptr) RedrawPrompt(view);
  view.offset = ViewOffset(line.Length(), cursor, view.width, view.offset);
  const Text cells = ViewCells(line, view.offset, view.width);
  const std::size_t cell = cursor - view.offset;
  const Text out = view.known ? ChangeBytes(view, cells, cell) : RedrawBytes(view, cells, cell);
  if (!out.Empty()) door::DoorWrite(out);
  view.shown = cells;
  view.cursor = cell;
}

// Without ANSI: erases count characters just echoed, with backspace-blank-backspace.
void EraseEchoed(std::size_t count) {
  while (count > 0) {
    const std::size_t n = std::min(count, kErasesPerWrite);
    Text erase;
    for (std::size_t i = 0; i < n; ++i) erase.Append(kErase);
    door::DoorWrite(erase);
    count -= n;
  }
}

// Without ANSI: the echo erased back to where it agrees with the line, then the rest
// of the line written. An echo that other output went over is left, and the prompt
// (on a fresh row) and the whole line written again.
void UpdatePlain(LineView& view, const Text& line) {
  std::size_t keep = 0;
  if (view.known) {
    keep = FirstDifference(view.shown, line);
    EraseEchoed(view.shown.Length() - keep);
  } else if (view.draw_prompt != nullptr) {
    if (Local().WhereX() != 1) door::DoorNewLine();
    view.draw_prompt();
  }
  if (keep < line.Length()) door::DoorWrite(line.Copy(keep, line.Length() - keep));
  view.shown = line;
  view.cursor = line.Length();
}

// Whether the local row still shows the view's cells and blanks after them. This
// runs after every key: the row's characters are copied out of the video memory
// and compared whole with what it should show, not cell by cell.
bool RowShowsView(const LineView& view) {
  constexpr int kColumns = platform::TextScreen::kColumns;
  const platform::TextScreen& screen = Local();
  const int row = screen.WindowTop() + view.local_row - 1;
  const int first = screen.WindowLeft() + view.start_column - 1;
  if (first > screen.WindowRight()) return true;
  const std::uint8_t* video = screen.VideoMemory() + 2 * static_cast<std::size_t>((row - 1) * kColumns);
  std::array<std::uint8_t, kColumns> shown_row;
  for (int column = 0; column < kColumns; ++column) shown_row[column] = video[2 * column];
  // The cells outside the view as they are, the view's cells as they should be.
  std::array<std::uint8_t, kColumns> wanted = shown_row;
  const std::size_t from = static_cast<std::size_t>(first - 1);
  const std::size_t count = static_cast<std::size_t>(screen.WindowRight() - first + 1);
  std::memset(wanted.data() + from, kBlank, count);
  std::memcpy(wanted.data() + from, view.shown.View().data(), std::min(view.shown.Length(), count));
  return std::memcmp(wanted.data(), shown_row.data(), kColumns) == 0;
}

}  // namespace

// The line's start is where the cursor stands; with ANSI the row is cleared right of it.
void BeginView(LineView& view, bool ansi, void (*draw_prompt)()) {
  door::UpdateScreenSize();
  view = LineView{};
  view.ansi = ansi;
  view.draw_prompt = draw_prompt;
  if (ansi && EditWidth(Local().WhereX()) < kMinEditColumns) door::DoorWriteLine("");
  view.start_column = static_cast<std::uint8_t>(Local().WhereX());
  view.width = std::max(EditWidth(view.start_column), kMinViewWidth);
  if (ansi) door::DoorClearEol();
  NoteLocalCursor(view);
}

// Sends both sides what changed since the last update.
void UpdateView(LineView& view, const Text& line, std::size_t cursor) {
  if (view.ansi) {
    UpdateAnsi(view, line, std::min(cursor, line.Length()));
  } else {
    UpdatePlain(view, line);
  }
  view.known = true;
  view.seen_at_change = LineView::kNotSeen;
  NoteLocalCursor(view);
}

// The screens no longer show the view.
void LoseView(LineView& view) { view.known = false; }

// The view is lost once the local cursor has moved or, with ANSI, its row changed.
void CheckView(LineView& view) {
  if (!view.known) return;
  const bool moved = Local().WhereX() != view.local_column || Local().WhereY() != view.local_row;
  if (moved) {
    view.known = false;
  } else if (view.ansi && Local().ChangeCount() != view.seen_at_change) {
    if (RowShowsView(view)) {
      view.seen_at_change = Local().ChangeCount();
    } else {
      view.known = false;
    }
  }
}

// The fewest characters hidden at the left that keep the cursor in sight.
std::size_t ViewOffset(std::size_t length, std::size_t cursor, std::size_t width, std::size_t previous) {
  if (width < kMinViewWidth || length <= width) return 0;
  std::size_t offset = std::min(previous, length - width);
  // A cursor on or left of the left mark: it comes to the cell right of it.
  if (offset > 0 && cursor <= offset) offset = cursor > 0 ? cursor - 1 : 0;
  // A cursor on or right of the right mark: it comes to the cell left of it, or the
  // view ends with the line.
  if (offset + width < length && cursor > offset + width - 2) offset = std::min(cursor - (width - 2), length - width);
  return offset;
}

}  // namespace shell
