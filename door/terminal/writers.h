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
void DoorClearScreen();
void DoorGotoXY(std::uint8_t column, std::uint8_t row);
// Moves the cursor to a column of the row it stands on, on both sides; the caller
// is sent no row, so its own row is kept whatever its screen shows.
void DoorGotoColumn(std::uint8_t column);

}  // namespace door
