// Line input with echo on the local screen, for the local log-on.
#include "common/key_codes.h"
#include "platform/console/console_watcher.h"
#include "platform/console/keyboard.h"
#include "platform/console/local_console.h"
#include "platform/console/text_screen.h"
#include "platform/exit_chain.h"
#include "platform/machine.h"

namespace platform::console {

namespace {

using common::kExtendedKey;
using common::kKeyBackspace;
using common::kKeyEnter;
constexpr std::uint8_t kFirstPrintable = 32;
// While no key waits, the input looks again after this long: quick for a typist,
// and a sleeping wait on the real machine.
constexpr std::uint32_t kKeyWaitStepMs = 20;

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

// Waits until a key is there; otherwise how the wait ended (the terminal's hang-up
// is the keyboard gone). The screen is kept drawn and the monitor served meanwhile;
// a hang-up a process signals ends the program as elsewhere.
bool WaitForKey(std::uint64_t idle_limit_ms, LineEnd& end) {
  Clock& clock = SystemTime();
  const std::uint64_t started = clock.SteadyMs();
  while (!Keys().KeyWaiting()) {
    ActOnEndSignals();
    if (KeyboardGone() || TerminalHangupSignalled()) {
      end = LineEnd::kKeyboardGone;
      return false;
    }
    if (HangupSignalled()) Halt(0);
    if (idle_limit_ms > 0 && clock.SteadyMs() - started >= idle_limit_ms) {
      end = LineEnd::kIdleTooLong;
      return false;
    }
    Refresh();
    LetWatcherLook();
    clock.Delay(kKeyWaitStepMs);
  }
  return true;
}

}  // namespace

LineInput ReadLine(std::uint64_t idle_limit_ms, std::uint8_t max_length) {
  TextScreen& screen = Screen();
  StartDrawing();  // the sysop answers on the local screen: it shows the prompt
  LineInput input;
  common::Text& line = input.text;
  while (WaitForKey(idle_limit_ms, input.end)) {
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
  return input;
}

}  // namespace platform::console
