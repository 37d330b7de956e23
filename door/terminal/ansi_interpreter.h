// The local ANSI interpreter: the local copy of all output when ANSI is on, so
// colour and cursor sequences look on the local screen as on the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/text.h"

namespace door {

void AnsiFeed(const common::Text& s);
void AnsiFeedChar(std::uint8_t c);
void AnsiDispatch(std::uint8_t final_char);
// How many of the first bytes of s the interpreter takes, from the state it is in,
// before it answers the caller (a position report goes out after the request's
// final): the length up to and with the first such final, or the whole of s.
std::size_t AnsiLengthBeforeAnswer(std::string_view s);

}  // namespace door
