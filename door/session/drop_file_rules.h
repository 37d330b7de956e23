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

// DOOR32.SYS line 1: how the caller is connected ("0", "1", "2"); anything else is
// a comm type the door does not know.
enum class Door32Comm { kLocal, kSerial, kTelnet, kUnknown };
Door32Comm Door32CommOf(const common::Text& line);
// DOOR32.SYS line 2: the handle, a descriptor the door inherited; -1 when the line is
// not a number of 0 or more.
std::int32_t Door32Handle(const common::Text& line);
// DOOR32.SYS line 9: whether the minutes left are a number by the number rule (their
// value is DoorSysMinutes's, with the same cap).
bool Door32MinutesGiven(const common::Text& line);
// DOOR32.SYS line 10, the emulation: 0 ASCII gives 1, 3 RIP gives 5, any other from 1
// up (ANSI, Avatar, the most graphics) gives 3; below 0 or not a number gives 1.
std::uint8_t Door32Graphics(const common::Text& line);
// DOOR32.SYS line 11: the node, the low 8 bits of the number.
std::uint8_t Door32Node(const common::Text& line);

}  // namespace door
