// The sysop's status line on row 25, written straight into video memory, and the
// time limit it enforces.
#pragma once

#include <cstdint>

#include "common/text.h"

namespace door {

void PutStatusText(std::uint8_t column, std::uint8_t row, const common::Text& s, std::uint8_t foreground,
                   std::uint8_t background);
void UpdateStatusLine();
void ClearStatusLine();

}  // namespace door
