// The in-memory machine the tests, the fuzz rigs and the benchmarks run the door's
// code on: the 80 x 25 screen model, a fake keyboard, a manual clock and a
// recording speaker put into the process state's machine, and a program end that
// throws platform::ProgramEnded instead of ending the process. Free of GoogleTest.
#pragma once

#include "platform/clock.h"
#include "platform/console/keyboard.h"
#include "platform/console/text_screen.h"
#include "platform/speaker.h"

namespace vorlask_testing {

class MemoryMachine {
 private:
  // First, so that screen may name it whichever constructor runs.
  platform::TextScreen own_screen_;

 public:
  // The machine with a screen model of its own, or with one its owner keeps (a fuzz
  // rig's model between guard areas).
  MemoryMachine() : screen(own_screen_) {}
  explicit MemoryMachine(platform::TextScreen& kept_screen) : screen(kept_screen) {}
  MemoryMachine(const MemoryMachine&) = delete;
  MemoryMachine& operator=(const MemoryMachine&) = delete;

  // Puts the parts into the current process state's machine (another keyboard in
  // place of the fake one where given), clears the end signals' flags and makes the
  // program's end throw ProgramEnded.
  void Install(platform::Keyboard* keys = nullptr);
  // A fresh start for the next run: a blank screen with the session's window (rows
  // 1-24), the clock back at noon, no keys, nothing played, no exit procedure and
  // no command line.
  void Fresh();

  platform::TextScreen& screen;
  platform::FakeKeyboard keyboard;
  platform::ManualClock clock;
  platform::RecordingSpeaker speaker;
};

}  // namespace vorlask_testing
