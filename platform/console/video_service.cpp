#include "platform/console/video_service.h"

#include "platform/console/text_screen.h"
#include "platform/interrupts.h"
#include "platform/machine.h"

namespace platform::console {

namespace {
constexpr std::uint8_t kSetCursorShape = 0x01;

// AH=01h: CH the start scan line, CL the end; other functions are not offered.
void VideoService(Registers& regs) {
  if (regs.ah() == kSetCursorShape) Screen().SetCursorShape(regs.ch(), regs.cl());
}
}  // namespace

void InstallVideoService() { SetInterruptHandler(kVideoInterrupt, VideoService); }

}  // namespace platform::console
