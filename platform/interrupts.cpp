#include "platform/interrupts.h"

#include <array>
#include <utility>

#include "platform/process_state.h"

namespace platform {

namespace {
// The interrupt vector table: one handler per vector, held in the process state (a
// plain global, so raising an interrupt, once per byte of a display, pays no guard).
std::array<InterruptHandler, 256>& VectorTable() { return State().vectors; }
}  // namespace

void Interrupt(std::uint8_t vector, Registers& regs) {
  InterruptHandler& h = VectorTable()[vector];
  if (h) h(regs);
}

InterruptHandler SetInterruptHandler(std::uint8_t vector, InterruptHandler handler) {
  return std::exchange(VectorTable()[vector], std::move(handler));
}

}  // namespace platform
