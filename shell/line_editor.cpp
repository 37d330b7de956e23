// The command line editor: printable keys, Backspace, Enter and history recall with
// Up and Down. With ANSI the line is redrawn in place before every key; without it
// the caller's terminal cannot be addressed, so every change is echoed as it
// happens (the character, backspace-blank-backspace, or the old line erased and the
// new one written).
//
// With ANSI the line stays on the prompt's row: a line longer than the room right
// of the prompt shows "<" and its last characters, so the redraw never wraps or
// scrolls and the cursor always ends at the line's end.
#include "door/session/door_session.h"
#include "door/terminal/key_input.h"
#include "door/terminal/writers.h"
#include "platform/machine.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kExtendedKey = 0;
constexpr std::uint8_t kFirstPrintable = 32;
constexpr std::uint8_t kLastPrintable = 126;
constexpr std::uint8_t kScanUp = 72;
constexpr std::uint8_t kScanDown = 80;
constexpr std::uint8_t kNoRecall = 16;      // recall index: no slot recalled
constexpr std::uint8_t kNewestSlot = 15;
constexpr std::uint8_t kOldestSlot = 1;
constexpr int kMinEditColumns = 8;          // fewer columns right of the prompt: start a fresh row
constexpr std::uint8_t kCutMark = '<';      // the line's start is scrolled out of view
constexpr std::string_view kErase = "\b \b";
constexpr std::size_t kErasesPerWrite = Text::kMaxLength / kErase.size();

// The local cursor column (1-based, within the window).
std::uint8_t LocalColumn() { return static_cast<std::uint8_t>(platform::Screen().WhereX()); }
std::uint8_t LocalRow() { return static_cast<std::uint8_t>(platform::Screen().WhereY()); }

// Columns available for the line from the start column up to, not into, the last
// column, so the cursor after the line's end never wraps.
std::size_t EditWidth(std::uint8_t start_column) {
  const int width = platform::Screen().WindowWidth() - start_column;
  return width > 0 ? static_cast<std::size_t>(width) : 0;
}

// The part of the line that fits: all of it, or "<" and its tail.
Text VisiblePart(const Text& line, std::size_t width) {
  if (line.Length() <= width) return line;
  Text shown;
  shown.Append(kCutMark);
  shown.Append(line.Copy(line.Length() - (width - 1), width - 1));
  return shown;
}

// ANSI: the line drawn again from the start column of the cursor's row.
void Redraw(std::uint8_t start_column, const Text& line) {
  door::DoorGotoXY(start_column, LocalRow());
  door::DoorClearEol();
  door::DoorWrite(VisiblePart(line, EditWidth(start_column)));
}

// Without ANSI: erases count characters just echoed, with backspace-blank-backspace.
void EraseEchoed(std::size_t count) {
  while (count > 0) {
    const std::size_t n = count < kErasesPerWrite ? count : kErasesPerWrite;
    Text erase;
    for (std::size_t i = 0; i < n; ++i) erase.Append(kErase);
    door::DoorWrite(erase);
    count -= n;
  }
}

// Up and Down: walks the history; the recall index stays on a filled slot.
void Recall(std::uint8_t scan, std::uint8_t& index, Text& line) {
  const auto& history = state.CommandHistory;
  if (scan == kScanUp) {
    if (index > kOldestSlot) {
      --index;
      if (history[index].Empty()) {
        ++index;
      } else {
        line = history[index];
      }
    }
  } else if (scan == kScanDown) {
    if (index < kNewestSlot) {
      ++index;
      line = history[index];
    } else {
      line.Clear();
    }
  }
  if (line.Empty()) index = kNoRecall;
}

}  // namespace

// Edits one command line and returns it as typed; a line end follows Enter.
void ReadCommandLine(Text& line) {
  const bool ansi = door::session.AnsiEnabled;
  if (ansi && EditWidth(LocalColumn()) < static_cast<std::size_t>(kMinEditColumns)) door::DoorWriteLine("");
  const std::uint8_t start_column = LocalColumn();
  std::uint8_t recall = kNoRecall;
  line.Clear();
  for (;;) {
    if (ansi) Redraw(start_column, line);
    std::uint8_t key = 0;
    door::GetKey(key);
    if (key == kEnter) break;
    if (key >= kFirstPrintable && key <= kLastPrintable) {
      if (line.Full()) continue;
      line.Append(key);
      if (!ansi) door::DoorWrite(Text(static_cast<char>(key)));
    } else if (key == kBackspace) {
      // The echoed cursor may have wrapped to a new row without ANSI, so there the
      // line's own length decides.
      if (line.Empty() || (ansi && LocalColumn() <= start_column)) continue;
      line.RemoveLast();
      if (!ansi) door::DoorWrite(Text(kErase));
    } else if (key == kExtendedKey) {
      std::uint8_t scan = 0;
      door::GetKey(scan);
      const Text before = line;
      Recall(scan, recall, line);
      if (!ansi && !(line == before)) {
        EraseEchoed(before.Length());
        door::DoorWrite(line);
      }
    }
  }
  door::DoorWriteLine("");
}

}  // namespace shell
