// The local ANSI interpreter: the local copy of all output when ANSI is on, so
// colour and cursor sequences look on the local screen as on the caller's.
#pragma once

#include <cstdint>

#include "common/text.h"

namespace door {

void AnsiFeed(const common::Text& s);
void AnsiFeedChar(std::uint8_t c);
void AnsiDispatch(std::uint8_t final_char);

}  // namespace door
