// The two-sided writers: the caller first (through the FOSSIL, only in a remote
// session), then the local screen (through the ANSI interpreter when ANSI is on).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text.h"

namespace door {

void DoorWrite(const common::Text& s);
// Writes bytes that the design writes one DoorWrite each, with nothing between
// them: the caller gets them in block writes, the local side one by one, and a
// position request among them is answered where its own DoorWrite would have been.
void DoorWriteRun(std::string_view bytes);
void DoorWriteLine(const common::Text& s);
void DoorNewLine();
void DoorClearEol();
void DoorClearScreen();
void DoorGotoXY(std::uint8_t column, std::uint8_t row);
// Moves the cursor to a column of the row it stands on, on both sides; the caller
// is sent no row, so its own row is kept whatever its screen shows.
void DoorGotoColumn(std::uint8_t column);

}  // namespace door
