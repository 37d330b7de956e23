// Colour changes on both sides: ANSI sequences to the caller, the same colour on
// the local screen.
#pragma once

#include <cstdint>

#include "common/text.h"

namespace door {

void SetForeground(std::uint8_t colour);
void SetBackground(std::uint8_t colour);
void SetColours(std::uint8_t foreground, std::uint8_t background);

// The sequence SetForeground sends for colour over background; above 15, the one
// for the low four bits.
common::Text ForegroundSequence(std::uint8_t colour, std::uint8_t background);
// The sequence SetBackground sends.
common::Text BackgroundSequence(std::uint8_t colour);

}  // namespace door
