// The door kit's pipe-code markup: "|" and two characters select a colour or end
// the line.
#pragma once

#include "common/text.h"

namespace door {

void WritePiped(const common::Text& s);
void WritePipedLine(const common::Text& s);

}  // namespace door
