// The two-sided writers: the caller first (through the FOSSIL, only in a remote
// session), then the local screen (through the ANSI interpreter when ANSI is on).
#pragma once

#include <cstdint>

#include "common/text.h"

namespace door {

void DoorWrite(const common::Text& s);
void DoorWriteLine(const common::Text& s);
void DoorNewLine();
void DoorClearEol();
void DoorGotoXY(std::uint8_t column, std::uint8_t row);

}  // namespace door
