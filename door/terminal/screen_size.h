// The caller's screen size: VORLASK_SCREEN (COLSxROWS) when set, else what the line
// reported (telnet's window size), else the drop file's screen length with 80
// columns, else what a raw ANSI terminal answered when asked at the start, else not
// known, when 80 x 24 is assumed.
#pragma once

#include <cstdint>
#include <string_view>

namespace door {

constexpr std::uint16_t kAssumedColumns = 80;
constexpr std::uint16_t kAssumedRows = 24;

// At the session's start: the size as far as it is known, and for a raw ANSI line
// without one the terminal asked (a cursor position report, a short wait).
void AskScreenSize();
// Brings the session's screen size up to date; true when it changed.
bool UpdateScreenSize();
// UpdateScreenSize, true only when the caller's width changed (the line being edited
// must be drawn again then).
bool UpdateScreenWidth();
// Whether the caller's size is known at all.
bool ScreenSizeKnown();
// The caller's columns and rows, the assumed 80 x 24 where not known.
std::uint16_t CallerColumns();
std::uint16_t CallerRows();
// A COLSxROWS setting, each from 1 to 999; false for anything else.
bool ParseScreenSetting(std::string_view text, std::uint16_t& columns, std::uint16_t& rows);

}  // namespace door
