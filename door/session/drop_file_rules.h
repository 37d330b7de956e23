// How single drop file lines turn into session values. The readers apply them line
// by line; they are pure so the fuzz target can feed them any bytes.
#pragma once

#include <cstdint>

#include "common/text.h"

namespace door {

// DOOR.SYS line 1 ("COM1:", "COM0:", "COM10:", "COM1"): the COM number, 0 for local.
std::uint16_t DoorSysComNumber(const common::Text& line);
// DOOR.SYS line 19: minutes left, more than 999 gives 999.
std::int16_t DoorSysMinutes(const common::Text& line);
// Whether DOOR.SYS line 19 is a number by the number rule (a drop file without one
// is broken).
bool DoorSysMinutesValid(const common::Text& line);
// DOOR.SYS line 20: "GR" 3, "RIP" 5, anything else 1.
std::uint8_t DoorSysGraphics(const common::Text& line);

// DORINFO line 4 ("COM1", "COM0", "COM10"): the COM number, 0 for local.
std::uint16_t DorinfoComNumber(const common::Text& line);
// DORINFO line 5 ("2400 BAUD,N,8,1", "LOCAL", a bare "57600"): the rate, and whether
// the line says the caller is local.
struct DorinfoRate {
  std::uint16_t baud_rate = 0;
  bool local = false;
};
DorinfoRate DorinfoRateOf(const common::Text& line);
// DORINFO line 10: 0 gives 1, 1 gives 3, 2 gives 5, others unchanged.
std::uint8_t DorinfoGraphics(const common::Text& line);
// DORINFO line 12: minutes left, the low 16 bits read as signed.
std::int16_t DorinfoMinutes(const common::Text& line);
// Whether DORINFO line 12 is a number once its blanks are stripped as DorinfoMinutes
// strips them (a drop file without one is broken).
bool DorinfoMinutesValid(const common::Text& line);

}  // namespace door
