// The command word of a typed line, found as COMMAND.COM finds it, so that a
// built-in typed with its switch or path glued on ("DIR/W", "MD\X", "DIR..") is
// split from it as a DOS user expects.
#pragma once

#include <cstddef>

#include "common/text.h"

namespace shell {

// Where the command word of an upper-cased, trimmed line ends: at a blank, "/",
// "\", "+", or a run of dots that stands as a path of its own ("DIR..", "DIR.\X",
// never "DIR.TXT"); the line's length when nothing ends it.
std::size_t CommandWordEnd(const common::Text& line);

// Where a blank must go between a built-in command's word and what is glued to it
// (3 for "DIR/W"); 0 when the line needs none: its word is followed by a blank or
// nothing, is no built-in that takes an argument, or the line has no room left.
std::size_t GluedSplit(const common::Text& line);

// line with a blank put at position at (0 leaves it as it is).
common::Text WithBlankAt(const common::Text& line, std::size_t at);

}  // namespace shell
