// The local cursor's shape, set through the BIOS video service.
#pragma once

namespace door {

// The normal underline cursor (interrupt 10h, AH=01h, CX=0607h).
void RestoreCursorShape();

}  // namespace door
