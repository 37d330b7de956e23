#include "platform/interrupts.h"

#include <array>
#include <utility>

#include "platform/process_state.h"

namespace platform {

namespace {
// The interrupt vector table: one handler per vector, held in the process state (a
// plain global, so raising an interrupt, once per byte of a display, pays no guard).
std::array<InterruptVector, 256>& VectorTable() { return State().vectors; }

// The handler a vector had, as a function handler.
InterruptHandler Taken(InterruptVector& v) {
  if (v.direct == nullptr) return std::move(v.handler);
  return [direct = v.direct, context = v.context](Registers& r) { direct(context, r); };
}
}  // namespace

void Interrupt(std::uint8_t vector, Registers& regs) {
  InterruptVector& v = VectorTable()[vector];
  if (v.direct) {
    v.direct(v.context, regs);
  } else if (v.handler) {
    v.handler(regs);
  }
}

InterruptHandler SetInterruptHandler(std::uint8_t vector, InterruptHandler handler) {
  InterruptVector& v = VectorTable()[vector];
  InterruptHandler previous = Taken(v);
  v = InterruptVector{nullptr, nullptr, std::move(handler)};
  return previous;
}

InterruptHandler SetDirectInterruptHandler(std::uint8_t vector, DirectHandler handler, void* context) {
  InterruptVector& v = VectorTable()[vector];
  InterruptHandler previous = Taken(v);
  v = InterruptVector{handler, context, nullptr};
  return previous;
}

}  // namespace platform
