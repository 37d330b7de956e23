// The platform tests' fixture: the in-memory machine (testing/memory_machine.h) in a
// fresh process state (ScopedProcessState) that the state before the test replaces
// again at its end, so that nothing a test installs outlives it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/process_state.h"
#include "testing/memory_machine.h"

namespace testing_support {

class MachineFixture : public ::testing::Test {
 private:
  // Made first, so the parts below install themselves into the test's own state,
  // and gone last, with everything the test set in it.
  platform::ScopedProcessState process_state_;
  vorlask_testing::MemoryMachine machine_;

 protected:
  MachineFixture() { machine_.Install(); }

  // The text of screen row `row` (1-25), trailing blanks removed.
  std::string ScreenRow(int row) const;
  // Runs f and returns the exit code of the program end it caused, or -1 if none.
  template <typename F>
  int ExitCodeOf(F&& f) {
    try {
      f();
    } catch (const platform::ProgramEnded& e) {
      return e.exit_code;
    }
    return -1;
  }

  platform::TextScreen& screen = machine_.screen;
  platform::FakeKeyboard& keyboard = machine_.keyboard;
  platform::ManualClock& clock = machine_.clock;
  platform::RecordingSpeaker& speaker = machine_.speaker;
};

}  // namespace testing_support
