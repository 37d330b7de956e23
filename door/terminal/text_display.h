// Showing a text file to both sides, byte by byte, with the More prompt every 23
// lines and break-off keys.
#pragma once

#include <cstdint>

#include "common/text.h"

namespace door {

void ShowTextFile(const common::Text& name, bool paging);
// Length of s minus 3 for every "|" in it, never below 0.
std::uint8_t VisibleLength(const common::Text& s);

}  // namespace door
