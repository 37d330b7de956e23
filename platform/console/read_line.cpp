// Line input with echo on the local screen, for the local log-on.
#include "common/key_codes.h"
#include "platform/console/local_console.h"
#include "platform/machine.h"

namespace platform::console {

namespace {

using common::kExtendedKey;
using common::kKeyBackspace;
using common::kKeyEnter;
constexpr std::uint8_t kFirstPrintable = 32;

// Takes back the last echoed character, across the window's left edge when the
// line has wrapped.
void EraseLastEcho(TextScreen& screen) {
  if (screen.WhereX() > 1) {
    screen.Write("\b \b");
    return;
  }
  if (screen.WhereY() == 1) return;
  const int column = screen.WindowWidth();
  const int row = screen.WhereY() - 1;
  screen.GotoXY(column, row);
  screen.WriteChar(' ');  // wraps to the row below, which is not the window's bottom
  screen.GotoXY(column, row);
}

}  // namespace

common::Text ReadLine(std::uint8_t max_length) {
  TextScreen& screen = Screen();
  common::Text line;
  for (;;) {
    const std::uint8_t k = Keys().ReadKey();
    if (k == kKeyEnter) {
      screen.NewLine();  // Enter moves to the next line, as DOS line input does
      break;
    }
    if (k == kExtendedKey) {
      (void)Keys().ReadKey();  // arrows and function keys have no use here
      continue;
    }
    if (k == kKeyBackspace) {
      if (!line.Empty()) {
        line.RemoveLast();
        EraseLastEcho(screen);
      }
      continue;
    }
    if (k >= kFirstPrintable && line.Length() < max_length) {
      line.Append(k);
      screen.WriteChar(k);
    }
  }
  return line;
}

}  // namespace platform::console
