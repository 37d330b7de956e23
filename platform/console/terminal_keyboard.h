// The local keyboard of a real terminal: the console's input bytes, read without
// waiting, decoded into PC keys.
#pragma once

#include <cstdint>

#include "common/key_decoder.h"
#include "platform/clock.h"
#include "platform/console/console_terminal.h"
#include "platform/console/keyboard.h"

namespace platform::console {

// How the local terminal's keys are read: Esc and a character is Alt and that
// character, DEL is Backspace, and UTF-8 characters become their CP437 bytes.
common::KeyDecoderOptions LocalTerminalKeys();

class TerminalKeyboard final : public Keyboard {
 public:
  // A wait for a key wakes at least this often to look at the end signals.
  static constexpr int kIdleWaitMs = 250;

  TerminalKeyboard(ConsoleTerminal& console, Clock& clock);

  // The watcher's typist's keys (console_watcher.h) join the terminal's: a terminal key
  // waiting goes first, and an extended key's two bytes come from one side.
  // Only looks for a key: reads what the terminal has sent, when the console says
  // something may have come (no system call otherwise); a key found starts the
  // drawing (the session is local). The drawing's pace and the end signals between
  // key tests are console::Tend's.
  bool KeyWaiting() override;
  // Starts the drawing, draws, then waits for a key. A hang-up signal, or the
  // terminal going away, while it waits ends the program (exit code 0): no key can
  // come any more.
  std::uint8_t ReadKey() override;
  int MsUntilDue() override;
  // Into the decoder, ahead of what the terminal sends next, as many as it has room for.
  void TakeBack(const std::uint8_t* bytes, std::size_t count) override;

 private:
  void Pump();
  void ForceHeld();
  std::uint8_t TakeTypistKey();

  ConsoleTerminal& console_;
  Clock& clock_;
  common::KeyDecoder decoder_;
  bool typist_half_ = false;  // the typist's 0 was taken: its scan code comes next
};

}  // namespace platform::console
