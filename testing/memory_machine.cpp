#include "testing/memory_machine.h"

#include "platform/exit_chain.h"
#include "platform/machine.h"

namespace vorlask_testing {

namespace {

constexpr int kSessionWindowRows = 24;  // row 25 is the status line's

}  // namespace

void MemoryMachine::Install(platform::Keyboard* keys) {
  platform::Machine& m = platform::GetMachine();
  m.screen = &screen;
  m.keyboard = keys != nullptr ? keys : &keyboard;
  m.clock = &clock;
  m.speaker = &speaker;
  // The signal handlers' flags live outside the process state.
  platform::ResetEndSignals();
  platform::SetTerminator([](int code) { throw platform::ProgramEnded{code}; });
}

void MemoryMachine::Fresh() {
  screen.Reset();
  screen.SetWindow(1, 1, platform::TextScreen::kColumns, kSessionWindowRows);
  keyboard.keys.clear();
  clock = platform::ManualClock();
  speaker.tones.clear();
  speaker.beeps = 0;
  platform::SetExitProcedure(nullptr);
  platform::GetMachine().params.clear();
}

}  // namespace vorlask_testing
