// The local keyboard of a real terminal: the console's input bytes, read without
// waiting, decoded into PC keys.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/console/console_terminal.h"
#include "platform/console/key_decoder.h"
#include "platform/console/keyboard.h"

namespace platform::console {

class TerminalKeyboard final : public Keyboard {
 public:
  // A wait for a key wakes at least this often to look at the end signals.
  static constexpr int kIdleWaitMs = 250;

  // term: the terminal's name (TERM), for its key sequences.
  TerminalKeyboard(ConsoleTerminal& console, Clock& clock, const char* term);

  // Reads what the terminal has sent, when the console says something may have come
  // (no system call otherwise); a key found starts the drawing (the session is
  // local). Draws when a drawing is due, and acts on SIGTERM; a hang-up signal after
  // the terminal has gone ends the program (exit code 0).
  bool KeyWaiting() override;
  // Starts the drawing, draws, then waits for a key. A hang-up signal, or the
  // terminal going away, while it waits ends the program (exit code 0): no key can
  // come any more.
  std::uint8_t ReadKey() override;

 private:
  void Pump();
  void ForceHeld();

  ConsoleTerminal& console_;
  Clock& clock_;
  KeyDecoder decoder_;
  bool holding_ = false;       // the decoder holds the start of a sequence
  std::uint32_t key_tests_ = 0;  // KeyWaiting calls, for the drawing's pace
};

}  // namespace platform::console
