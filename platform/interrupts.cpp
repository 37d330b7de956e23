#include "platform/interrupts.h"

#include <array>
#include <utility>

namespace platform {

namespace {
// The interrupt vector table: one handler per vector. A plain global, so raising an
// interrupt (once per byte of a display) pays no guard for a function-local static.
std::array<InterruptHandler, 256> g_vectors;
std::array<InterruptHandler, 256>& VectorTable() { return g_vectors; }
}  // namespace

void Interrupt(std::uint8_t vector, Registers& regs) {
  InterruptHandler& h = VectorTable()[vector];
  if (h) h(regs);
}

InterruptHandler SetInterruptHandler(std::uint8_t vector, InterruptHandler handler) {
  return std::exchange(VectorTable()[vector], std::move(handler));
}

}  // namespace platform
