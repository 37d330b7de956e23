#include "platform/interrupts.h"

#include <array>
#include <utility>

namespace platform {

namespace {
// The interrupt vector table: one handler per vector.
std::array<InterruptHandler, 256>& VectorTable() {
  static std::array<InterruptHandler, 256> table;
  return table;
}
}  // namespace

void Interrupt(std::uint8_t vector, Registers& regs) {
  InterruptHandler& h = VectorTable()[vector];
  if (h) h(regs);
}

InterruptHandler SetInterruptHandler(std::uint8_t vector, InterruptHandler handler) {
  return std::exchange(VectorTable()[vector], std::move(handler));
}

}  // namespace platform
