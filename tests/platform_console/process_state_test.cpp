/*
 * Sets an interrupt handler, parameters and a console, checks that a scoped state hides all three,
 * then checks that leaving the scope brings them back.
 */
#include "platform/process_state.h"

#include <gtest/gtest.h>

#include "platform/console/console_terminal.h"
#include "platform/machine.h"

namespace platform {
namespace {

constexpr std::uint8_t kTestVector = 0x60;

// A scoped state starts fresh and puts back every piece the test had set before it.
TEST(ProcessStateTest, ScopedStateIsFreshAndPutsTheOldOneBack) {
  int raised = 0;
  SetInterruptHandler(kTestVector, [&raised](Registers&) { ++raised; });
  GetMachine().params = {"ONE"};
  console::ConsoleTerminal* const installed_before = console::InstalledConsole();
  // This test only compares the pointer, so the address of an int is enough to recognise it by.
  auto* const marker = reinterpret_cast<console::ConsoleTerminal*>(&raised);
  console::InstallConsole(marker);
  {
    ScopedProcessState fresh;
    Registers r;
    Interrupt(kTestVector, r);
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(ParamCount(), 0);
    EXPECT_EQ(console::InstalledConsole(), nullptr);
    GetMachine().params = {"TWO", "THREE"};
  }
  Registers r;
  Interrupt(kTestVector, r);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(ParamStr(1).Str(), "ONE");
  EXPECT_EQ(console::InstalledConsole(), marker);
  // The marker and the handler both refer to the local raised, so neither may stay installed after
  // the test returns.
  console::InstallConsole(installed_before);
  SetInterruptHandler(kTestVector, nullptr);
  GetMachine().params.clear();
}

}  // namespace
}  // namespace platform
