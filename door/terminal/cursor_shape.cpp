// The local cursor's shape, set through the BIOS video service behind interrupt 10h.
#include "door/terminal/cursor_shape.h"

#include "platform/interrupts.h"

namespace door {

namespace {
constexpr std::uint8_t kSetCursorShape = 0x01;      // interrupt 10h, AH=01h
constexpr std::uint16_t kUnderlineCursor = 0x0607;  // start scan line 6, end 7
}  // namespace

// Sets the normal underline cursor through the BIOS video service.
void RestoreCursorShape() {
  platform::Registers regs;
  regs.set_ah(kSetCursorShape);
  regs.cx = kUnderlineCursor;
  platform::Interrupt(platform::kVideoInterrupt, regs);
}

}  // namespace door
